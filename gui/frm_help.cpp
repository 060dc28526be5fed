#include "gui/frm_help.h"

#include "gui/besidemodal.h"
#include "gui/frameplacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

TFrm_help *Frm_help = nullptr;

constexpr QSize ClientSize(384, 262);
constexpr int HeaderHeight = 25;
constexpr int TextMargin = 8;

// The colours of the window: a blue frame and rule, a pale yellow page, a dark blue title.
constexpr QRgb FrameBlue = qRgb(0, 128, 192);
constexpr QRgb PageYellow = qRgb(250, 245, 200);
constexpr QRgb HeaderTop = qRgb(240, 251, 251);
constexpr QRgb HeaderBottom = qRgb(173, 209, 231);
constexpr QRgb TitleBlue = qRgb(0, 77, 153);

QString css(QRgb colour)
{
    return QColor(colour).name();
}

// The usable part of the screen that holds the point, or of the primary screen.
QRect workAreaAt(const QPoint &point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Placed when shown, with the asking form's frame taken for its own, and again once framed (FramePlacer).
void placeBeside(TFrm_help *help, QWidget *form)
{
    const QPointer<QWidget> asking = form ? form->window() : nullptr;
    const QMargins assumed = asking ? FrameMarginsOf(asking) : QMargins();
    new FramePlacer(help, assumed, [help, asking](const QMargins &frame) {
        if (!asking) {
            const QRect area = workAreaAt(QPoint());
            QRect outer(QPoint(), help->size().grownBy(frame));
            outer.moveCenter(area.center());
            SetFrameGeometry(help, outer, frame);
            return;
        }
        const QRect formFrame = FrameGeometryOf(asking);
        const HelpPlacement placement = DockHelpFrame(formFrame, ClientSize.width(), frame,
                                                      workAreaAt(formFrame.topRight() + QPoint(1, 0)));
        if (placement.form.topLeft() != formFrame.topLeft())
            asking->move(placement.form.topLeft());
        QRect outer = placement.help;
        outer.setHeight(std::max(outer.height(), frame.top() + HeaderHeight + frame.bottom()));
        SetFrameGeometry(help, outer, frame);
    });
}

} // namespace

HelpPlacement DockBesideForm(const QRect &formFrame, const QSize &helpSize, const QRect &workArea)
{
    HelpPlacement placement{formFrame, QRect(formFrame.x() + formFrame.width(), formFrame.y(),
                                             helpSize.width(), formFrame.height())};
    const int overflow = placement.help.x() + placement.help.width() - (workArea.x() + workArea.width());
    if (overflow <= 0)
        return placement;
    placement.help.moveLeft(placement.help.x() - overflow);
    if (overflow < formFrame.x() - workArea.x())
        placement.form.moveLeft(formFrame.x() - overflow);
    else
        placement.form.moveLeft(workArea.x());
    return placement;
}

HelpPlacement DockHelpFrame(const QRect &formFrame, int helpClientWidth, const QMargins &helpFrame,
                            const QRect &workArea)
{
    const QSize outer(helpFrame.left() + helpClientWidth + helpFrame.right(), formFrame.height());
    return DockBesideForm(formFrame, outer, workArea);
}

TFrm_help::TFrm_help()
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TFrm_help"));
    setWindowTitle(QStringLiteral("Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Asked for from a modal editor, it is read, scrolled and closed while that editor stays open.
    KeepUsableBesideModals(this);
    resize(ClientSize);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setStyleSheet(
        QStringLiteral("#panel{border:1px solid %1;background:%2;}").arg(css(FrameBlue), css(PageYellow)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    headp = new QLabel(panel);
    headp->setObjectName(QStringLiteral("headp"));
    headp->setTextFormat(Qt::PlainText);
    headp->setFixedHeight(HeaderHeight);
    headp->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    headp->setStyleSheet(
        QStringLiteral("#headp{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 %1,stop:1 "
                       "%2);border:none;border-bottom:1px solid %3;padding-left:%4px;}")
            .arg(css(HeaderTop), css(HeaderBottom), css(FrameBlue))
            .arg(TextMargin));

    info = new QPlainTextEdit(panel);
    info->setObjectName(QStringLiteral("info"));
    info->setReadOnly(true);
    // Read-only, but the user may still select and copy the text with mouse and keys.
    info->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    info->setFrameShape(QFrame::NoFrame);
    info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette page = info->palette();
    page.setColor(QPalette::Base, QColor(PageYellow));
    info->setPalette(page);
    // "宋体" where it is installed; fontconfig supplies the installed CJK font otherwise.
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    info->setFont(font);

    auto *inner = new QVBoxLayout(panel);
    inner->setContentsMargins(1, 1, 1, 1); // inside the frame line
    inner->setSpacing(0);
    inner->addWidget(headp);
    auto *text = new QHBoxLayout;
    text->setContentsMargins(TextMargin, 0, 0, 0);
    text->addWidget(info);
    inner->addLayout(text);

    FormCreate();
}

TFrm_help::~TFrm_help()
{
    if (Frm_help == this)
        Frm_help = nullptr;
}

void TFrm_help::FormCreate()
{
    QPalette title = headp->palette();
    title.setColor(QPalette::WindowText, QColor(TitleBlue));
    headp->setPalette(title);
}

void TFrm_help::FormClose()
{
    // The window frees itself (WA_DeleteOnClose); the next request makes and places a new one.
    if (Frm_help == this)
        Frm_help = nullptr;
}

void TFrm_help::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

TFrm_help *TFrm_help::MyCreate(QWidget *parentform)
{
    auto *help = new TFrm_help;
    // Owned by the application: it goes when the program ends, whoever asked for it.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, help, &QWidget::close);
    placeBeside(help, parentform);
    return help;
}

TFrm_help *TFrm_help::current()
{
    return Frm_help;
}

void TFrm_help::setHelp(const QString &title, const QString &text)
{
    headp->setText(title);
    info->setPlainText(text);
}

QString TFrm_help::title() const
{
    return headp->text();
}

QString TFrm_help::text() const
{
    return info->toPlainText();
}

void ShowHelp(const QString &title, const QString &text, QWidget *parentform)
{
    if (!Frm_help) {
        Frm_help = TFrm_help::MyCreate(parentform);
        if (!Frm_help)
            return;
    }
    Frm_help->setHelp(title, text);
    // To the front, also from the taskbar, but the asking window keeps the keyboard: the user goes on
    // typing there. A window manager gives the keyboard to a window it maps; it is asked for it back.
    QWidget *asking = parentform ? parentform->window() : nullptr;
    const bool mapped = !Frm_help->isVisible() || Frm_help->isMinimized();
    ShowUnminimised(Frm_help);
    if (mapped && asking && asking->isActiveWindow())
        asking->activateWindow();
}

void CloseHelp()
{
    if (Frm_help)
        Frm_help->close();
}
