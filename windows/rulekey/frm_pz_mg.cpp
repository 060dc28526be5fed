/*
 * Builds a four-tab rule editor for keyword filters, sensitive words, a synonym list and a picture
 * watermark, and moves the values between the widgets and the columns of the current rule. Most
 * widgets are tied to a column with bind while their page is built. The watermark position, its
 * opacity and the random-position flag are not bound: mg_init loads them, and each has its own way
 * back to the columns imgwz, imgalpha and configs. A position click writes at once, the slider
 * writes when it loses focus, and ruleEnd collects what is left and posts the row. Code that needs
 * a rule asks hasRule first, since the window can also be open without one.
 */
#include "windows/rulekey/frm_pz_mg.h"

#include "engine/platform/filechooser.h"
#include "engine/platform/prompts.h"
#include "gui/editorwindows.h"
#include "gui/exitchecks.h"
#include "gui/rowfields.h"
#include "windows/editorconsole.h"
#include "windows/memolines.h"
#include "windows/pagekit.h"
#include "windows/rulekey/keyhelp.h"
#include "windows/rulekey/keyrule.h"
#include "windows/ruletext/ruletextwindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

using namespace PageKit;

bool MgSaveOk = false;

namespace {
// Side of the square preview in pixels. The widget is fixed to it, so it is also the size at which
// MarkPreviewImage composes the picture.
constexpr int PreviewSide = 289;
// The hot-light colour of the word-list format note.
const QColor HotLight(0, 0x66, 0xcc);

RuleEditorSpec keySpec()
{
    return withConsoleRows({.kind = QStringLiteral("key"),
                            .caption = QStringLiteral("中间配置"),
                            .itemWord = QStringLiteral("规则"),
                            .treeName = QStringLiteral("T_key"),
                            .menuName = QStringLiteral("PM_Tkey"),
                            .newButtonName = QStringLiteral("btn_addmg")});
}

QPlainTextEdit *wordMemo(QWidget *parent, const char *name)
{
    return listMemo(parent, QString::fromLatin1(name));
}
} // namespace

MarkPreview::MarkPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImgView"));
    setFixedSize(PreviewSide, PreviewSide);
}

// Stores the picture and asks for a repaint; nothing is composed here. Qt merges pending update
// calls, so setMark followed directly by setAlpha costs one repaint.
void MarkPreview::setMark(const QImage &mark)
{
    m_mark = mark;
    update();
}

void MarkPreview::setAlpha(int alpha)
{
    m_alpha = alpha;
    update();
}

// Composes the preview afresh from the stored mark, the opacity and the widget size. paintEvent
// draws exactly this image, so a caller gets what the screen shows.
QImage MarkPreview::shownImage() const
{
    return MarkPreviewImage(m_mark, m_alpha, size());
}

void MarkPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, shownImage());
}

// The pages are built before setPages and WireRuleTextActions run, so both get a window whose
// fields already exist and are bound.
TFrm_pz_mg::TFrm_pz_mg(QWidget *owner) : RuleEditorFrame(keySpec(), MgSaveOk, owner)
{
    setObjectName(QStringLiteral("TFrm_pz_mg"));
    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName(QStringLiteral("pagecontrol"));
    buildKeywordPage();
    buildSensitivePage();
    buildSynonymPage();
    buildWatermarkPage();
    setPages(m_pageControl);
    WireRuleTextActions(*this, QStringLiteral("请选择方案组"));
}

TFrm_pz_mg::~TFrm_pz_mg() = default;

int TFrm_pz_mg::showEditor(QWidget *owner)
{
    return execRuleEditor<TFrm_pz_mg>(owner);
}

TFrm_pz_mg *TFrm_pz_mg::current()
{
    return globalWindow<TFrm_pz_mg>();
}

void TFrm_pz_mg::buildKeywordPage()
{
    QWidget *page = PageKit::addPage(m_pageControl, QStringLiteral("关键词"), "tskey");
    // The cast is unchecked: PageKit::addPage has to give the page a QVBoxLayout. The other three
    // page builders rely on the same thing.
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    auto *head = new QHBoxLayout;
    head->addWidget(
        note(page, QStringLiteral("仅采集在标题或正文中含有下列关键词字符串的文章，多个请换行"), Maroon));
    head->addWidget(helpIcon(page, QStringLiteral("Image2"), KeyHelpTexts::keywords()));
    head->addStretch(1);
    layout->addLayout(head);
    keytitle = wordMemo(page, "keytitle");
    keycontent = wordMemo(page, "keycontent");
    layout->addWidget(new QLabel(QStringLiteral("标题关键词:"), page));
    layout->addWidget(keytitle, 1);
    layout->addWidget(new QLabel(QStringLiteral("正文关键词:"), page));
    layout->addWidget(keycontent, 1);
    bind(keytitle, QStringLiteral("key_title"));
    bind(keycontent, QStringLiteral("key_content"));
}

void TFrm_pz_mg::buildSensitivePage()
{
    QWidget *page = PageKit::addPage(m_pageControl, QStringLiteral("敏感词"), "tsmg");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    mgtitle = wordMemo(page, "mgtitle");
    mgcontent = wordMemo(page, "mgcontent");
    auto *titleHead = new QHBoxLayout;
    titleHead->addWidget(new QLabel(QStringLiteral("标题敏感词:"), page));
    titleHead->addWidget(note(page, QStringLiteral("不采集标题含有下列敏感词的文章"), Maroon));
    titleHead->addWidget(helpIcon(page, QStringLiteral("Image1"), KeyHelpTexts::sensitiveWords()));
    titleHead->addStretch(1);
    layout->addLayout(titleHead);
    layout->addWidget(mgtitle, 1);
    auto *contentHead = new QHBoxLayout;
    contentHead->addWidget(new QLabel(QStringLiteral("正文敏感词:"), page));
    contentHead->addWidget(note(page, QStringLiteral("不采集内容含有下列敏感词的文章"), Maroon));
    contentHead->addStretch(1);
    layout->addLayout(contentHead);
    layout->addWidget(mgcontent, 1);
    bind(mgtitle, QStringLiteral("mg_title"));
    bind(mgcontent, QStringLiteral("mg_content"));
}

void TFrm_pz_mg::buildSynonymPage()
{
    QWidget *page = PageKit::addPage(m_pageControl, QStringLiteral("伪原创"), "tssyn");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());

    Synword = wordMemo(page, "Synword");
    Synword->setToolTip(QStringLiteral("格式1：用新词替换旧词；\n格式2：从新词中随机选择一个替换旧词；"));
    btn_login = new QPushButton(QStringLiteral("导入词表"), page);
    btn_login->setObjectName(QStringLiteral("btn_login"));
    RzButton1 = new QPushButton(QStringLiteral("导出词表"), page);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    // In a dialog, Qt lets Enter press an auto-default button. With that off, Enter in a field
    // such as the separator cannot open a file dialog.
    for (QPushButton *button : {btn_login, RzButton1})
        button->setAutoDefault(false);
    Lsynwordnum = new QLabel(QStringLiteral("共计：0"), page);
    Lsynwordnum->setObjectName(QStringLiteral("Lsynwordnum"));
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("替换词表:"), page));
    head->addWidget(helpIcon(page, QStringLiteral("Image4"), KeyHelpTexts::wordList()));
    head->addWidget(
        note(page, QStringLiteral("词条格式1：旧词=新词; 词条格式2：旧词=新词1=新词2…=新词N"), HotLight));
    head->addStretch(1);
    layout->addLayout(head);
    layout->addWidget(Synword, 1);

    wordsplit = new QLineEdit(page);
    wordsplit->setObjectName(QStringLiteral("wordsplit"));
    // Blanks count towards the five characters while typing, because wordsplitExit trims them only
    // afterwards.
    wordsplit->setMaxLength(5);
    wordsplit->setFixedWidth(60);
    usenum = new QSpinBox(page);
    usenum->setObjectName(QStringLiteral("usenum"));
    usenum->setRange(0, 999999);
    usenum->setToolTip(QStringLiteral("为0时不限制数量"));
    auto *options = new QHBoxLayout;
    options->addWidget(Lsynwordnum);
    options->addSpacing(16);
    options->addWidget(new QLabel(QStringLiteral("词间分隔符："), page));
    options->addWidget(wordsplit);
    options->addSpacing(16);
    options->addWidget(new QLabel(QStringLiteral("词条使用数："), page));
    options->addWidget(usenum);
    options->addWidget(helpIcon(page, QStringLiteral("Image3"), KeyHelpTexts::useCount()));
    options->addStretch(1);
    options->addWidget(btn_login);
    options->addWidget(RzButton1);
    layout->addLayout(options);

    auto *functions = new QGroupBox(QStringLiteral("功能选项"), page);
    auto *functionRow = new QHBoxLayout(functions);
    psortlevel = new QSpinBox(functions);
    psortlevel->setObjectName(QStringLiteral("psortlevel"));
    psortlevel->setRange(0, 10);
    psortlevel->setToolTip(
        QStringLiteral("将以“<p>”或“<br>”分隔的段落打乱顺序，强度为0～10，数值越小越弱，0为不使用"));
    functionRow->addWidget(new QLabel(QStringLiteral("段落乱序强度:"), functions));
    functionRow->addWidget(psortlevel);
    functionRow->addWidget(note(functions, QStringLiteral("0为不使用"), Grey));
    functionRow->addWidget(helpIcon(functions, QStringLiteral("Image5"), KeyHelpTexts::shuffle()));
    functionRow->addStretch(1);
    layout->addWidget(functions);

    bind(Synword, QStringLiteral("synword"));
    bind(wordsplit, QStringLiteral("wordsplit"));
    bind(usenum, QStringLiteral("usenum"));
    bind(psortlevel, QStringLiteral("psortlevel"));
    // Connected after Lsynwordnum exists, because SynwordChange writes to that label on every
    // change of the memo, including changes made by code.
    connect(Synword, &QPlainTextEdit::textChanged, this, &TFrm_pz_mg::SynwordChange);
    connect(btn_login, &QPushButton::clicked, this, &TFrm_pz_mg::btn_loginClick);
    connect(RzButton1, &QPushButton::clicked, this, &TFrm_pz_mg::RzButton1Click);
    // This check is used for its side effect: it trims the separator and always returns an empty
    // text, so it never has a message to report.
    exitChecks()->add(wordsplit, [this] {
        wordsplitExit();
        return QString();
    });
}

void TFrm_pz_mg::buildWatermarkPage()
{
    QWidget *page = PageKit::addPage(m_pageControl, QStringLiteral("水印设置"), "tsimg");
    auto *columns = new QHBoxLayout;
    static_cast<QVBoxLayout *>(page->layout())->addLayout(columns, 1);
    auto *left = new QVBoxLayout;
    columns->addLayout(left, 1);

    DBimgmark = new QCheckBox(QStringLiteral("启用图片水印"), page);
    DBimgmark->setObjectName(QStringLiteral("DBimgmark"));
    auto *markRow = new QHBoxLayout;
    markRow->addWidget(DBimgmark);
    markRow->addWidget(helpIcon(page, QStringLiteral("Image6"), KeyHelpTexts::watermark()));
    markRow->addStretch(1);
    left->addLayout(markRow);

    DBimgmarkfilename = new QLineEdit(page);
    DBimgmarkfilename->setObjectName(QStringLiteral("DBimgmarkfilename"));
    DBimgmarkfilename->setMaxLength(200);
    // The picture is chosen with "浏览..": typing into the field is ignored.
    DBimgmarkfilename->setReadOnly(true);
    btn_imgpath = new QPushButton(QStringLiteral("浏览.."), page);
    btn_imgpath->setObjectName(QStringLiteral("btn_imgpath"));
    btn_imgpath->setAutoDefault(false);
    left->addWidget(new QLabel(QStringLiteral("水印标志图片"), page));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(DBimgmarkfilename, 1);
    fileRow->addWidget(btn_imgpath);
    left->addLayout(fileRow);

    auto *positions = new QGroupBox(QStringLiteral("水印显示位置:"), page);
    auto *grid = new QGridLayout(positions);
    // An exclusive group, so one position at most is checked. The ids 1 to 9 are the numbers
    // stored in imgwz, which is why they are given explicitly and must keep their order.
    m_positions = new QButtonGroup(this);
    const char16_t *const captions[] = {u"左上", u"正上", u"右上", u"左中", u"正中",
                                        u"右中", u"左下", u"正下", u"右下"};
    // Fills a 3 by 3 grid row by row. Position 6, for example, takes captions[5] (右中), is named
    // RBWZ6 and lands in row 5 / 3 = 1, column 5 % 3 = 2.
    for (int position = 1; position <= 9; ++position) {
        auto *button = new QRadioButton(QString::fromUtf16(captions[position - 1]), positions);
        button->setObjectName(QStringLiteral("RBWZ%1").arg(position));
        m_positions->addButton(button, position);
        grid->addWidget(button, (position - 1) / 3, (position - 1) % 3);
    }
    // Has no column of its own: mg_init reads the flag out of the text in configs and configs_save
    // writes it back there.
    CBimgwzrandom = new QCheckBox(QStringLiteral("随机水印位置"), positions);
    CBimgwzrandom->setObjectName(QStringLiteral("CBimgwzrandom"));
    grid->addWidget(CBimgwzrandom, 3, 0, 1, 3, Qt::AlignLeft);
    left->addWidget(positions);

    Alphabar = new QSlider(Qt::Horizontal, page);
    Alphabar->setObjectName(QStringLiteral("Alphabar"));
    Alphabar->setRange(0, 255);
    Alphabar->setTickInterval(10);
    Alphabar->setTickPosition(QSlider::TicksBelow);
    // Set before valueChanged is connected. AlphabarChange uses ImgView, which is created further
    // down, so an earlier connection would reach a widget that does not exist yet.
    Alphabar->setValue(255);
    // The slider must take the focus on a click as well as by Tab, because its value is written
    // when the focus leaves it; the event filter installed next watches for that.
    Alphabar->setFocusPolicy(Qt::StrongFocus);
    Alphabar->installEventFilter(this);
    auto *alphaRow = new QHBoxLayout;
    // The scale is labelled as transparency and so runs against the slider value: 0 at the left
    // end means 100, 255 at the right end means 0. A value of 51 is 20 percent opaque and stands
    // at 80 on the scale.
    alphaRow->addWidget(new QLabel(QStringLiteral("透明度"), page));
    alphaRow->addWidget(new QLabel(QStringLiteral("100"), page));
    alphaRow->addWidget(Alphabar, 1);
    alphaRow->addWidget(new QLabel(QStringLiteral("0"), page));
    left->addLayout(alphaRow);

    auto *sizes = new QGroupBox(QStringLiteral("加水印图片最小尺寸设定:"), page);
    auto *sizeRows = new QGridLayout(sizes);
    // Makes one ratio field with a single decimal. The lower bound of 0.1 keeps zero out: Qt
    // raises a smaller value to the bound.
    const auto ratio = [sizes](const char *name) {
        auto *field = new QDoubleSpinBox(sizes);
        field->setObjectName(QString::fromLatin1(name));
        field->setDecimals(1);
        field->setRange(0.1, 100);
        field->setSingleStep(0.1);
        return field;
    };
    logow = ratio("logow");
    logoh = ratio("logoh");
    sizeRows->addWidget(new QLabel(QStringLiteral("与标志的宽度比:"), sizes), 0, 0);
    sizeRows->addWidget(logow, 0, 1);
    sizeRows->addWidget(new QLabel(QStringLiteral("与标志的高度比:"), sizes), 1, 0);
    sizeRows->addWidget(logoh, 1, 1);
    left->addWidget(sizes);
    left->addStretch(1);

    auto *right = new QVBoxLayout;
    ImgView = new MarkPreview(page);
    right->addWidget(new QLabel(QStringLiteral("图片预览:"), page));
    right->addWidget(ImgView);
    right->addStretch(1);
    columns->addLayout(right);

    bind(DBimgmark, QStringLiteral("imgmark"));
    bind(DBimgmarkfilename, QStringLiteral("imgmarkfilename"));
    bind(logow, QStringLiteral("logow"));
    bind(logoh, QStringLiteral("logoh"));
    connect(btn_imgpath, &QPushButton::clicked, this, &TFrm_pz_mg::btn_imgpathClick);
    connect(DBimgmarkfilename, &QLineEdit::textChanged, this, &TFrm_pz_mg::DBimgmarkfilenameChange);
    // idClicked comes from user clicks and not from setChecked, so showPosition can select a
    // button during loading without writing to the rule. The clicked signal of the checkbox below
    // is used for the same reason.
    connect(m_positions, &QButtonGroup::idClicked, this, &TFrm_pz_mg::RBWZ5Click);
    connect(CBimgwzrandom, &QCheckBox::clicked, this, [this] { markChanged(); });
    // Unlike the click signals, valueChanged also fires when code moves the slider, so
    // AlphabarChange has to ask isLoading itself.
    connect(Alphabar, &QSlider::valueChanged, this, &TFrm_pz_mg::AlphabarChange);
}

void TFrm_pz_mg::ruleInit()
{
    mg_init();
}

// Loads what bind does not cover. Without a rule the random flag is off, the slider stands at 255
// and the preview is empty. The guard lives until the function returns and so spans the slider
// change as well. The word count and the preview are refreshed explicitly at the end, because a
// text field set to the text it already holds sends no change signal, for instance when two rules
// use the same picture.
void TFrm_pz_mg::mg_init()
{
    ProgrammaticChange loading(*this);
    CBimgwzrandom->setChecked(hasRule() && ReadImgwzRandom(value(QStringLiteral("configs")).toString()));
    showPosition(WatermarkPosition(hasRule() ? value(QStringLiteral("imgwz")) : QVariant()));
    Alphabar->setValue(hasRule() ? value(QStringLiteral("imgalpha")).toInt() : 255);
    SynwordChange();
    DBimgmarkfilenameChange();
}

bool TFrm_pz_mg::Mg_End()
{
    return runEnd();
}

// The order matters: configs_save posts the row, so the tidied memos and the slider value have to
// be in place before it. Anything set after it would miss that post.
void TFrm_pz_mg::ruleEnd()
{
    for (QPlainTextEdit *memo : {keytitle, mgtitle, mgcontent})
        tidyMemo(memo);
    // The bar may have moved without being left (a picture chosen sets it to 255).
    if (Alphabar->value() != value(QStringLiteral("imgalpha")).toInt())
        setValue(QStringLiteral("imgalpha"), Alphabar->value());
    configs_save();
}

void TFrm_pz_mg::tidyMemo(QPlainTextEdit *memo)
{
    if (hasRule())
        tidyMemoLines(*this, memo);
}

// A false result does not mean the user has seen a message: when the post fails with an empty
// lastError, nothing is shown.
bool TFrm_pz_mg::postRow()
{
    if (post())
        return true;
    if (!lastError().isEmpty())
        prompts().error(QStringLiteral("中间规则保存失败：") + lastError());
    return false;
}

// Builds the new configs text from the stored one and the state of the checkbox, then posts the
// row. False stands for a missing rule as well as for a failed post.
bool TFrm_pz_mg::configs_save()
{
    if (!hasRule())
        return false;
    setValue(QStringLiteral("configs"),
             WriteKeyConfigs(value(QStringLiteral("configs")).toString(), CBimgwzrandom->isChecked()));
    return postRow();
}

void TFrm_pz_mg::SynwordChange()
{
    // Counted from the memo's blocks: a long list is never copied for every key typed.
    const QTextDocument *words = Synword->document();
    // The length of a text block includes its separator, so a last block of length 1 is empty.
    // "a=b", "c=d" and a final line break make three blocks, and WordListLines gets 3 and true; an
    // empty memo gives 1 and true.
    Lsynwordnum->setText(
        QStringLiteral("共计：") +
        QString::number(WordListLines(words->blockCount(), words->lastBlock().length() <= 1)));
}

// Trims the separator when its field is left, so " | " becomes "|" and a separator of blanks alone
// becomes empty. Text that is already trimmed is not set again, which avoids a needless change
// signal.
void TFrm_pz_mg::wordsplitExit()
{
    const QString trimmed = wordsplit->text().trimmed();
    if (!hasRule() || trimmed == wordsplit->text())
        return;
    ProgrammaticChange tidy(*this);
    wordsplit->setText(trimmed);
}

void TFrm_pz_mg::btn_loginClick()
{
    const std::optional<QString> path = fileChooser().openFile(
        {.caption = QStringLiteral("导入词表"), .filter = QStringLiteral("文本文件 (*.txt);;所有文件 (*)")});
    // A cancelled dialog, a vanished file or a missing rule ends the import silently with the list
    // untouched. A file that cannot be read also leaves the list alone, but with a warning. On
    // success setPlainText triggers the recount through SynwordChange and clears the memo's undo
    // history, so the import cannot be undone there.
    if (!path || !QFileInfo::exists(*path) || !hasRule())
        return;
    QString error;
    const std::optional<QString> words = ReadWordList(*path, &error);
    if (!words) {
        prompts().warning(QStringLiteral("词表导入失败：") + error);
        return;
    }
    // The whole list is replaced, as the user's own edit.
    Synword->setPlainText(*words);
}

void TFrm_pz_mg::RzButton1Click()
{
    const std::optional<QString> path =
        fileChooser().saveFile({.caption = QStringLiteral("导出词表"),
                                .filter = QStringLiteral("文本文件 (*.txt);;所有文件 (*)"),
                                .proposal = QStringLiteral("伪原创词表.txt")});
    if (!path)
        return;
    QString error;
    // Writes the text as it stands in the memo, including edits not yet posted. No rule is needed
    // for that.
    if (!WriteWordList(*path, Synword->toPlainText(), &error))
        prompts().warning(QStringLiteral("词表导出失败：") + error);
}

void TFrm_pz_mg::btn_imgpathClick()
{
    const std::optional<QString> path = fileChooser().openFile(
        {.caption = QStringLiteral("水印标志图片"),
         .filter =
             QStringLiteral("图片文件 (*.png *.gif *.jpg *.jpeg *.bmp *.jp2 *.j2k *.jpc);;所有文件 (*)")});
    if (!hasRule())
        return;
    // A cancelled dialog stores the empty name: the rule then has no watermark picture.
    const QString name = path.value_or(QString());
    // A changed name refreshes the preview through textChanged, so the early return for an empty
    // name still leaves a cleared preview.
    DBimgmarkfilename->setText(name);
    if (name.isEmpty())
        return;
    // A newly chosen picture starts fully opaque. The explicit refresh after it covers choosing
    // the same path again: the text does not change then, yet the file behind it may have.
    Alphabar->setValue(255);
    DBimgmarkfilenameChange();
}

// Reads the picture file again on each call, and shows an empty mark when there is no rule. The
// opacity is passed along so that the preview matches the slider even if that has sent no signal.
void TFrm_pz_mg::DBimgmarkfilenameChange()
{
    ImgView->setMark(hasRule() ? ReadMarkPicture(DBimgmarkfilename->text()) : QImage());
    ImgView->setAlpha(Alphabar->value());
}

// A number without a button, meaning one outside 1 to 9, leaves the selection as it was.
void TFrm_pz_mg::showPosition(int position)
{
    if (QAbstractButton *button = m_positions->button(position))
        button->setChecked(true);
}

// Serves all nine position buttons, whatever the digit in its name; position is the id of the
// clicked one.
void TFrm_pz_mg::RBWZ5Click(int position)
{
    // The position is written at once, alone; the rule's other edits stay pending.
    if (hasRule() && !writeColumnNow(QStringLiteral("imgwz"), position))
        prompts().error(QStringLiteral("中间规则保存失败：") + lastError());
}

// Runs for every step of a drag, so it just updates the preview and marks the rule as changed.
// Writing the column is left to AlphabarExit.
void TFrm_pz_mg::AlphabarChange()
{
    ImgView->setAlpha(Alphabar->value());
    if (!isLoading())
        markChanged();
}

// Compares with the stored value first, so passing through the slider with Tab writes nothing.
void TFrm_pz_mg::AlphabarExit()
{
    if (!hasRule() || Alphabar->value() == value(QStringLiteral("imgalpha")).toInt())
        return;
    if (!writeColumnNow(QStringLiteral("imgalpha"), Alphabar->value()))
        prompts().error(QStringLiteral("中间规则保存失败：") + lastError());
}

// Stores the opacity when the slider loses the focus. The event is then handed on to the base
// class and not swallowed here, so the slider can still do its own focus handling.
bool TFrm_pz_mg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Alphabar && event->type() == QEvent::FocusOut)
        AlphabarExit();
    return RuleEditorFrame::eventFilter(watched, event);
}
