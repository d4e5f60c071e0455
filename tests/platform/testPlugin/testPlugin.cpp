// A tiny plug-in library for the loader tests, built in three forms: a good
// one, one with a wrong verification text and one without that export. Each
// notes in its marker variable that ucm_instantiate ran.

#include "velk_captionTarget.h"
#include "velk_component.h"

#include <QLabel>

namespace {

// The class is declared in this .cpp, so the meta-object code for Q_OBJECT arrives through
// testPlugin.moc, included at the end. Without that include the signal and the interface cast
// would not link. QLabel has to stay the first base, because moc expects the QObject side first.
class testGauge : public QLabel, public velk_captionTarget
{
    Q_OBJECT
    Q_INTERFACES(velk_captionTarget)

public:
    explicit testGauge(QWidget* parent) : QLabel(parent) {}
    // The argument carries data both ways: "level=42" sets the label to "42", and "return=level"
    // is then overwritten with "level=42" for the caller to read. Any other command leaves both
    // label and string alone.
    void setCaption(QString& command) override
    {
        if (command.startsWith(QLatin1String("level=")))
            setText(command.mid(6));
        else if (command == QLatin1String("return=level"))
            command = QLatin1String("level=") + text();
    }

signals:
    void notify(QString& text);
};

class testComponent : public velk_component
{
public:
    QStringList keys() const override { return {QStringLiteral(TEST_PLUGIN_KEY), QStringLiteral(TEST_PLUGIN_KEY "Big")}; }
    // A key outside keys() gives null. Otherwise the parent owns the new gauge; with a null parent
    // the caller does.
    QWidget* create(const QString& key, QWidget* parent, const char* name) override
    {
        if (!keys().contains(key))
            return nullptr;
        auto* gauge = new testGauge(parent);
        gauge->setObjectName(QString::fromUtf8(name));
        return gauge;
    }
    QString group(const QString&) const override { return QStringLiteral("Tests"); }
    QIcon iconSet(const QString&) const override { return QIcon(); }
    QString includeFile(const QString&) const override { return QString(); }
    QString toolTip(const QString&) const override { return QString(); }
    QString whatsThis(const QString&) const override { return QString(); }
    bool isContainer(const QString&) const override { return false; }
};

} // namespace

extern "C" {

#if defined(TEST_PLUGIN_GOOD)
Q_DECL_EXPORT const char* qt_ucm_query_verification_data()
{
    return VELK_PLUGIN_VERIFICATION;
}
#elif defined(TEST_PLUGIN_WRONG)
Q_DECL_EXPORT const char* qt_ucm_query_verification_data()
{
    return "pattern=QT_UCM_VERIFICATION_DATA\nversion=3.2.2\nflags=11\nbuildkey=unspecified";
}
#endif

Q_DECL_EXPORT velk_component* ucm_instantiate()
{
    // The environment belongs to the whole process, so the host can read the mark without a symbol
    // from this library.
    qputenv(TEST_PLUGIN_MARKER, "instantiated");
    return new testComponent;
}
}

#include "testPlugin.moc"
