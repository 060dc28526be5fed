/*
 * Builds the about box and runs it as a modal dialog. ShowAboutBox() creates or reuses the dialog
 * through the AboutBox pointer, and exec() deletes it on return. The constructor reads the site
 * once into m_site and decides there whether it is a web link; eventFilter() relies on that
 * decision and opens the address without testing it again.
 */
#include "console/aboutbox.h"

#include "console/productsection.h"
#include "console/urlopener.h"
#include "engine/platform/clock.h"
#include "engine/platform/runstate.h"
#include "version.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

QPointer<TAboutBox> AboutBox;

namespace {
constexpr int BoxWidth = 332;
constexpr int BoxHeight = 197;

QLabel *namedLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}
} // namespace

QString AboutNoticeLine()
{
    return QStringLiteral("网站文章采集、处理与发布系统");
}

QString AboutCopyrightLine(int year)
{
    return QStringLiteral("Copyright © %1 Orvinta 项目").arg(year);
}

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent), m_site(productSiteAddress())
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("关于 Orvinta"));
    // With this attribute exec() deletes the dialog as it returns, so an instance run that way has
    // to come from new; a local variable would be destroyed twice.
    setAttribute(Qt::WA_DeleteOnClose);
    // setWindowFlags() replaces the whole set, so no minimize or maximize button is asked for. The
    // fixed-size hint concerns Windows; setFixedSize() below holds the size on other platforms.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    if (!iniOptions().DataFontName.isEmpty())
        setFont(QFont(iniOptions().DataFontName));
    setFixedSize(BoxWidth, BoxHeight);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 8, 16, 8);
    panelLayout->setSpacing(4);
    panelLayout->addStretch();
    QLabel *product = namedLabel(panel, QStringLiteral("ProductName"), QStringLiteral("Orvinta3"));
    QFont productFont = product->font();
    productFont.setBold(true);
    productFont.setPointSizeF(productFont.pointSizeF() * 1.4);
    product->setFont(productFont);
    panelLayout->addWidget(product);
    panelLayout->addWidget(
        namedLabel(panel, QStringLiteral("Version"), QString::fromLatin1(OvProductVersion)));
    panelLayout->addWidget(namedLabel(panel, QStringLiteral("Comments"), AboutNoticeLine()));
    panelLayout->addWidget(
        namedLabel(panel, QStringLiteral("Copyright"), AboutCopyrightLine(currentDateTime().date().year())));

    // Only a web address is a link: the site is a setting, and anything else is neither shown as one nor
    // handed to the desktop's opener.
    const bool link = isWebLink(m_site);
    m_weburl = namedLabel(panel, QStringLiteral("weburl"), link ? m_site : QString());
    if (link) {
        m_weburl->setStyleSheet(QStringLiteral("color: blue;"));
        m_weburl->setCursor(Qt::PointingHandCursor);
        // Without a link the filter is not installed, so a click on the empty label cannot reach
        // openExternalUrl().
        m_weburl->installEventFilter(this);
    }
    panelLayout->addWidget(m_weburl);
    panelLayout->addStretch();

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(panel, 1);
    layout->addWidget(ok, 0, Qt::AlignHCenter);

    // The rectangle starts at 0,0, so its centre (165, 98) is the offset from the box's top-left
    // corner to its middle; subtracting it centres the box.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast, because the event is a QMouseEvent just for mouse types.
    if (watched == m_weburl && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        openExternalUrl(QUrl(m_site));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAboutBox()
{
    // Deleting the dialog resets the QPointer to null, so the next call builds a new box with the
    // current site and year.
    if (!AboutBox)
        AboutBox = new TAboutBox;
    AboutBox->exec();
}
