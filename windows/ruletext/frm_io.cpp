#include "windows/ruletext/frm_io.h"

#include "engine/platform/filechooser.h"
#include "engine/text/textfile.h"
#include "gui/editorwindows.h"
#include "windows/pagekit.h"
#include "windows/ruletext/iomodes.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr QSize InitialSize(640, 460);
} // namespace

Tfrm_IO::Tfrm_IO(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Tfrm_IO"));
    setWindowTitle(QStringLiteral("导入导出"));
    applyDataFont(this);

    IOmenu = new QMenuBar(this);
    IOmenu->setObjectName(QStringLiteral("IOmenu"));
    // The menu belongs to this window, also where the desktop keeps menus in a bar of its own.
    IOmenu->setNativeMenuBar(false);
    QMenu *file = IOmenu->addMenu(QStringLiteral("文件"));
    file->setObjectName(QStringLiteral("N1"));
    N2 = file->addAction(QStringLiteral("打开..."));
    N2->setObjectName(QStringLiteral("N2"));
    N3 = file->addAction(QStringLiteral("保存为..."));
    N3->setObjectName(QStringLiteral("N3"));
    file->addSeparator();
    N4 = file->addAction(QStringLiteral("退出"));
    N4->setObjectName(QStringLiteral("N4"));

    headp = PageKit::headerPanel(this);

    Mcontent = new QPlainTextEdit(this);
    Mcontent->setObjectName(QStringLiteral("Mcontent"));
    Mcontent->setToolTip(QStringLiteral("请在本编辑栏复制/粘贴或使用菜单打开/保存"));
    Mcontent->setLineWrapMode(QPlainTextEdit::NoWrap);
    Mcontent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Mcontent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btn_IOdo = new QPushButton(QStringLiteral("确定"), this);
    btn_IOdo->setObjectName(QStringLiteral("btn_IOdo"));
    // Enter in the memo is a line break, never a press of the button.
    btn_IOdo->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(IOmenu);
    layout->addWidget(headp);
    layout->addWidget(Mcontent, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_IOdo);
    layout->addLayout(buttons);
    resize(InitialSize);

    connect(btn_IOdo, &QPushButton::clicked, this, &Tfrm_IO::btn_IOdoClick);
    connect(N2, &QAction::triggered, this, &Tfrm_IO::N2Click);
    connect(N3, &QAction::triggered, this, &Tfrm_IO::N3Click);
    connect(N4, &QAction::triggered, this, &QDialog::reject);
}

Tfrm_IO::~Tfrm_IO() = default;

void Tfrm_IO::setMode(int mode)
{
    m_mode = mode;
    const IOModes::ModeSpec spec = IOModes::specOf(mode);
    headp->setText(spec.header);
    btn_IOdo->setText(spec.buttonCaption.isEmpty() ? QStringLiteral("确定") : spec.buttonCaption);
    // A window reused for another mode offers both items again before its mode hides one.
    N2->setVisible(spec.hiddenMenuItem != N2->objectName());
    N3->setVisible(spec.hiddenMenuItem != N3->objectName());
}

void Tfrm_IO::IOshow(int Action, const QString &content)
{
    setMode(Action);
    Mcontent->setPlainText(content);
}

void Tfrm_IO::IOshow2(int Action)
{
    setMode(Action);
}

void Tfrm_IO::btn_IOdoClick()
{
    if (!IOModes::specOf(m_mode).isImport) {
        accept();
        return;
    }
    if (m_import && m_import(Mcontent->toPlainText()))
        accept();
}

void Tfrm_IO::N2Click()
{
    const std::optional<QString> path = fileChooser().openFile({.caption = QStringLiteral("打开")});
    if (!path || !QFileInfo(*path).isFile())
        return;
    // A file that cannot be read leaves the memo as it was.
    if (const std::optional<QString> text = ReadUserTextFile(*path))
        Mcontent->setPlainText(*text);
}

void Tfrm_IO::N3Click()
{
    const std::optional<QString> path =
        fileChooser().saveFile({.caption = QStringLiteral("保存为"),
                                .filter = QStringLiteral("文本文件 (*.txt);;所有文件 (*)"),
                                .proposal = IOModes::proposedFileName(m_mode, Mcontent->toPlainText())});
    if (!path)
        return;
    // Rule texts carry the rule's passwords and cookies, parameter values often an account: the file is
    // the user's alone. A failed write leaves any older file as it was.
    WriteUserTextFile({.path = *path, .text = Mcontent->toPlainText(), .ownerOnly = true});
}
