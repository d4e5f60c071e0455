/*
 * Resolves a navigation text in steps: the prefix gives the kind, the rest the instance, the
 * instance its type, and the type's handler the panel. The first step that fails ends the lookup,
 * so velk_navigationRequestFor returns either a panel or a problem, never both.
 */
#include "navigationRequest.h"

#include "velk_cachedData.h"
#include "velk_config.h"
#include "velk_text.h"

velk_navigationRequest velk_parseNavigation(const QString& text)
{
    velk_navigationRequest request;
    const QString adjust = QStringLiteral("PA ");
    const QString execute = QStringLiteral("PX ");
    if (text.startsWith(adjust))
        request.kind = velk_navigationRequest::Adjust;
    else if (text.startsWith(execute))
        request.kind = velk_navigationRequest::Execute;
    else
        return request;
    // Both prefixes are three characters long. "PA " alone still yields kind Adjust with an empty
    // instance, which velk_navigationRequestFor has to refuse itself.
    request.instance = text.mid(3).trimmed();
    return request;
}

velk_navigationRequest velk_navigationRequestFor(const QString& text)
{
    velk_navigationRequest request = velk_parseNavigation(text);
    if (request.kind == velk_navigationRequest::None) {
        request.problem = QStringLiteral("navigation: \"%1\" is no request").arg(text);
        return request;
    }
    // Serves both as the handler's attribute name and as the word in the messages, so rewording it
    // would break the panel lookup.
    const char* what = request.kind == velk_navigationRequest::Adjust ? "adjust" : "execute";
    if (request.instance.isEmpty()) {
        request.problem = QStringLiteral("navigation: no instance to %1").arg(QLatin1String(what));
        return request;
    }
    QString type;
    if (!velk_instance_lookup::lookupType(request.instance, type)) {
        request.problem = QStringLiteral("navigation: no instance \"%1\"").arg(request.instance);
        return request;
    }
    // A type name is one component of the configuration path, never more.
    const velk_config handler(type.isEmpty() || type.contains(QLatin1Char('.'))
                                  ? velk_string()
                                  : velk_string("typehandlers.") + velk_string(velk_toStdString(type)));
    // For "PX" and type "router" this reads the attribute "execute" of "typehandlers.router".
    request.panel = velk_fromBytes(handler.attr(what).str());
    if (request.panel.isEmpty())
        request.problem = QStringLiteral("navigation: instance \"%1\" (type \"%2\") has no %3 panel")
                              .arg(request.instance, type, QLatin1String(what));
    return request;
}
