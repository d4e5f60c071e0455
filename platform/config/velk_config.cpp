/*
 * Follows a dotted path into a configuration document: the first component names the file, each
 * later one the id of a child element one level down. The constructor does the whole walk and
 * leaves m_node on the element reached and m_child on its first child element, which nextChild()
 * moves along the siblings. A failed step leaves null elements, whose attributes read as empty
 * strings.
 */
#include "velk_config.h"

#include "configDocuments.h"
#include "velk_text.h"

#include <QStringList>

namespace {

// The file name must stay a plain name inside the config folder.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\'));
}

QDomElement childWithId(const QDomElement& parent, const QString& id)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // A missing id also reads as an empty string, so without hasAttribute() the empty
        // component in "a..b" would match a child that has no id.
        if (e.hasAttribute(QStringLiteral("id")) && e.attribute(QStringLiteral("id")) == id)
            return e;
    }
    return QDomElement();
}

velk_string attributeOf(const QDomElement& element, const velk_string& name)
{
    if (element.isNull())
        return velk_string();
    return velk_string(velk_toStdString(element.attribute(velk_fromBytes(name.str()))));
}

} // namespace

velk_config::velk_config(const velk_string& path)
{
    const QStringList components = velk_fromBytes(path.str()).split(QLatin1Char('.'));
    // Splitting an empty path still gives one empty component, so first() is valid and the check
    // rejects it.
    if (!isPlainFileName(components.first()))
        return;
    m_document = velk_configDocument(components.first());
    QDomElement node = m_document.documentElement();
    for (qsizetype i = 1; i < components.size() && !node.isNull(); ++i)
        node = childWithId(node, components.at(i));
    m_node = node;
    if (!m_node.isNull())
        m_child = m_node.firstChildElement();
}

bool velk_config::isValid() const
{
    return !m_node.isNull();
}

velk_string velk_config::attr(const velk_string& name) const
{
    return attributeOf(m_node, name);
}

bool velk_config::isChildValid() const
{
    return !m_child.isNull();
}

velk_string velk_config::childAttr(const velk_string& name) const
{
    return attributeOf(m_child, name);
}

void velk_config::nextChild()
{
    if (!m_child.isNull())
        m_child = m_child.nextSiblingElement();
}
