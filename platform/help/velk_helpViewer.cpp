/*
 * Lays out a text browser above its buttons and lets the browser's own history drive them: clicks
 * go to its slots, and its signals enable or disable Back and Forward. showPage() loads a local
 * file as the browser's source, and each change of source, by a call or a followed link, renews
 * the window title.
 */
#include "velk_helpViewer.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Qt::Window keeps the dialog a window of its own while the owner still deletes it. The browser
// and the buttons are children of the dialog and go with it.
velk_helpViewer::velk_helpViewer(QWidget* owner)
    : QDialog(owner, Qt::Window)
    , m_text(new QTextBrowser(this))
    , m_back(new QPushButton(tr("&Back"), this))
    , m_forward(new QPushButton(tr("&Forward"), this))
    , m_close(new QPushButton(tr("&Close"), this))
{
    setObjectName(QStringLiteral("velk_helpViewer"));
    setSizeGripEnabled(true);
    m_text->setObjectName(QStringLiteral("helpText"));
    m_back->setObjectName(QStringLiteral("buttonBack"));
    m_forward->setObjectName(QStringLiteral("buttonForward"));
    m_close->setObjectName(QStringLiteral("buttonClose"));
    // Links to other pages stay in the viewer; links to the web go to the desktop's browser.
    m_text->setOpenExternalLinks(true);
    // A new viewer has no history yet; from here on the browser's signals decide the state of both
    // buttons.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    m_close->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);

    connect(m_back, &QPushButton::clicked, m_text, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_text, &QTextBrowser::forward);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_text, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_text, &QTextBrowser::forwardAvailable, m_forward, &QPushButton::setEnabled);
    connect(m_text, &QTextBrowser::sourceChanged, this, &velk_helpViewer::titleChanged);
    // Takes the larger value in each direction, so long translated button texts can widen the
    // window beyond 640.
    resize(QSize(640, 560).expandedTo(minimumSizeHint()));
}

void velk_helpViewer::showPage(const QString& page)
{
    m_text->setSource(QUrl::fromLocalFile(page));
    // Called directly as well, so the title does not depend on the signal having fired.
    titleChanged();
    show();
    // show() alone would leave a viewer that is already open behind other windows.
    raise();
    activateWindow();
}

void velk_helpViewer::titleChanged()
{
    const QString title = m_text->documentTitle();
    setWindowTitle(title.isEmpty() ? tr("Help") : tr("Help - %1").arg(title));
}
