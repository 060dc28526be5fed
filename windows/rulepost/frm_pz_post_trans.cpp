// The page "语言翻译" of the publishing-rule editor: the service, its two language lists and the names of
// the parameters to translate.
#include "engine/platform/prompts.h"
#include "gui/exitchecks.h"
#include "gui/rowfields.h"
#include "windows/memolines.h"
#include "windows/pagekit.h"
#include "windows/rulecj/cjpagekit.h"
#include "windows/rulepost/frm_pz_post.h"
#include "windows/rulepost/posthelp.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace PageKit;

namespace {
// These name tables share one index with m_transPanels, m_sourceLang and m_destLang: the position
// of the panel, 0 to 2. It is not the stored transmod, whose third value is 3, so serviceIndex
// must convert a transmod before it is used as an index.
const char *const PanelNames[] = {"pan_gg", "pan_yd", "pan_ov"};
const char *const SourceNames[] = {"sourcelang", "sourcelang_yd", "sourcelang_ov"};
const char *const TargetNames[] = {"destlang", "destlang_yd", "destlang_ov"};

// The panel of a stored transmod: 0 Google, 1 Youdao, 2 the local conversion; -1 for another value.
int serviceIndex(const QString &transmod)
{
    // The comparison is made on text: "3" matches TranslationServices[2] and returns 2, while "2"
    // matches nothing and returns -1.
    for (int i = 0; i < 3; ++i)
        if (transmod == QString::number(TranslationServices[i]))
            return i;
    return -1;
}

// Clearing first also drops an entry that selectLanguage added for an earlier rule. Index 0 is the
// empty entry of each list, so a filled box starts with no language chosen.
void fillLanguages(QComboBox *combo, const QList<LanguageEntry> &entries)
{
    combo->clear();
    for (const LanguageEntry &entry : entries)
        combo->addItem(entry.caption, entry.code);
    combo->setCurrentIndex(0);
}

// Selects the entry of the code; a code the list lacks (stored by another version) gets an entry of its own,
// so that saving the rule keeps it.
void selectLanguage(QComboBox *combo, const QString &code)
{
    int index = combo->findData(code);
    if (index < 0 && !code.isEmpty()) {
        combo->addItem(code, code);
        index = combo->count() - 1;
    }
    // An empty code that is not found leaves the index at -1; the maximum turns that into 0, the
    // empty entry, so the box is not left without a current item.
    combo->setCurrentIndex(std::max(index, 0));
}
} // namespace

void TFrm_pz_post::buildTransPage()
{
    QWidget *page = PageKit::addPage(m_pageControl, QStringLiteral("语言翻译"), "tstrans");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());

    // The third button carries 3, not 2, because these values are compared with
    // TranslationServices in serviceIndex.
    transmod = new RadioGroupField(
        QStringLiteral("平台选择"),
        {{QStringLiteral("谷歌"), 0}, {QStringLiteral("有道"), 1}, {QStringLiteral("本地"), 3}}, page,
        Qt::Horizontal);
    transmod->setObjectName(QStringLiteral("transmod"));
    layout->addWidget(transmod);

    auto *panels = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QWidget(page);
        panel->setObjectName(QString::fromLatin1(PanelNames[i]));
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        m_sourceLang[i] = new QComboBox(panel);
        m_sourceLang[i]->setObjectName(QString::fromLatin1(SourceNames[i]));
        m_destLang[i] = new QComboBox(panel);
        m_destLang[i]->setObjectName(QString::fromLatin1(TargetNames[i]));
        for (QComboBox *combo : {m_sourceLang[i], m_destLang[i]}) {
            combo->setMinimumWidth(160);
            combo->setMaxVisibleItems(20);
        }
        row->addWidget(new QLabel(QStringLiteral("翻译"), panel));
        row->addWidget(m_sourceLang[i]);
        row->addWidget(new QLabel(QStringLiteral("为"), panel));
        row->addWidget(m_destLang[i]);
        row->addStretch(1);
        m_transPanels[i] = panel;
        panels->addWidget(panel);
        // activated is sent only for a choice by the user, so filling or selecting from code does
        // not reach languageCloseUp and writes nothing. The index i is captured by value because
        // the loop variable is gone when the signal arrives.
        for (QComboBox *combo : {m_sourceLang[i], m_destLang[i]})
            connect(combo, &QComboBox::activated, this, [this, i] { languageCloseUp(i); });
    }
    layout->addLayout(panels);

    TransParas = CjPageKit::ruleMemo(page, QStringLiteral("TransParas"));
    TransParas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addLayout(captionRow(page, QStringLiteral("待翻译参数名:"),
                                 helpIcon(page, QStringLiteral("Image13"), PostHelpTexts::translation())));
    layout->addWidget(TransParas, 1);
    layout->addWidget(
        note(page, QStringLiteral("翻译可能导致HTML代码错误，待翻译内容应尽量过滤多余代码。"), Grey));

    bind(transmod, QStringLiteral("transmod"));
    bind(TransParas, QStringLiteral("TransParas"));
    connect(transmod, &RadioGroupField::userChanged, this, &TFrm_pz_post::transmodChange);
    // The check reports no fault, whatever the text holds; it serves to tidy the lines of the
    // memo.
    exitChecks()->add(TransParas, [this]() -> std::optional<TagFault> {
        tidyMemoLines(*this, TransParas);
        return std::nullopt;
    });
    resetLanguages();
    transmodChange();
}

// The pointer is used without a null test because TranslationServices holds just the values
// LanguagesOfService knows. A service added to one must be added to the other. The target boxes
// start disabled since no source is chosen yet.
void TFrm_pz_post::resetLanguages()
{
    for (int i = 0; i < 3; ++i) {
        const TranslationLanguages *lists = LanguagesOfService(TranslationServices[i]);
        fillLanguages(m_sourceLang[i], lists->source);
        fillLanguages(m_destLang[i], lists->target);
        m_destLang[i]->setEnabled(false);
    }
}

// Works from the value the radio group holds, so transmod must already show the rule's service
// when this is called. The reset comes first, so the previous rule's languages disappear even when
// there is no rule or the service is unknown; only the boxes of the active service are then filled
// from TransLang.
void TFrm_pz_post::trans_init()
{
    ProgrammaticChange loading(*this);
    resetLanguages();
    transmodChange();
    const int service = serviceIndex(transmod->value().toString());
    if (service < 0 || !hasRule())
        return;
    const std::optional<TransChoice> choice = ReadTransLang(value(QStringLiteral("TransLang")).toString());
    if (choice) {
        selectLanguage(m_sourceLang[service], choice->slang);
        selectLanguage(m_destLang[service], choice->dlang);
    }
    // A target counts only together with a source. For a stored slang of "" and dlang of "en", the
    // target box is first set to "en" and then put back to the empty entry and disabled.
    const bool hasSource = choice && !choice->slang.isEmpty();
    if (!hasSource)
        m_destLang[service]->setCurrentIndex(0);
    m_destLang[service]->setEnabled(hasSource);
}

// Shows one panel and hides the other two. The value "2" keeps the panels as they are; another
// value without a service, such as an empty one, falls back to panel 2, the local conversion.
void TFrm_pz_post::transmodChange()
{
    const QString mode = transmod->value().toString();
    if (mode == QStringLiteral("2"))
        return;
    int shown = serviceIndex(mode);
    if (shown < 0)
        shown = 2;
    for (int i = 0; i < 3; ++i)
        m_transPanels[i]->setVisible(i == shown);
}

// Takes the codes from the item data, not the captions. Without a known service both codes are
// empty, and WriteTransLang then stores empty codes.
TransChoice TFrm_pz_post::chosenLanguages() const
{
    const int service = serviceIndex(transmod->value().toString());
    if (service < 0)
        return {};
    return {m_sourceLang[service]->currentData().toString(), m_destLang[service]->currentData().toString()};
}

// The parameter is the panel index, not the transmod. The target is cleared before chosenLanguages
// reads the boxes, so removing the source stores both codes empty instead of leaving an old target
// behind.
void TFrm_pz_post::languageCloseUp(int service)
{
    if (m_sourceLang[service]->currentData().toString().isEmpty()) {
        m_destLang[service]->setCurrentIndex(0);
        m_destLang[service]->setEnabled(false);
    } else {
        m_destLang[service]->setEnabled(true);
    }
    // The choice is written at once, alone; the other edits of the rule stay pending.
    if (hasRule() && !writeColumnNow(QStringLiteral("TransLang"), WriteTransLang(chosenLanguages())))
        prompts().error(QStringLiteral("发布规则保存失败：") + lastError());
    markChanged();
}

// Having no rule counts as success, as there is nothing to store. The value must be set before
// postRow, whose result is returned to the caller.
bool TFrm_pz_post::trans_save()
{
    if (!hasRule())
        return true;
    setValue(QStringLiteral("TransLang"), WriteTransLang(chosenLanguages()));
    return postRow();
}
