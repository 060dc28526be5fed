#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The code-page choice of the rule editors: the list of "网页编码:" (a code page number per entry, 0 for
// detection, 1 for the user's own number typed into "自定义CodePage:") and the test of a typed number.

struct CodePageEntry
{
    QString caption;
    int codePage;
};

// The value of the entry "用户自定义...": the code page is the one the user types.
inline constexpr int CustomCodePage = 1;

// The entries in the order the editors show them: "自动识别" (0) first when withDetection, then the named
// code pages, "用户自定义..." last.
QList<CodePageEntry> EditorCodePages(bool withDetection);

// Whether the code-page layer converts the typed code page; nothing for a text that is no integer.
std::optional<bool> CodePageUsable(const QString &typed);
// What "单击测试CodePage" answers for the typed text: "编码(codepage)值可用" when the code-page layer can
// convert that code page, "无效的编码值(codepage)" when it cannot; nothing for a text that is no integer.
std::optional<QString> CodePageTestMessage(const QString &typed);
// The exit check of "自定义CodePage:": "自定义CodePage应填写数字" for a text that is neither empty nor an
// integer (after trimming); empty when it is fine. The text is stored either way.
QString CustomCodePageFault(const QString &typed);

// The drop-down "网页编码:" bound to a code-page column through its user property `codePage`: a stored
// number that no entry stands for selects none and is written back unchanged until the user picks one. A
// stored number that means another entry's code page (showAs) selects that entry and is written back
// unchanged while that entry stays chosen.
class CodePageBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QVariant codePage READ codePage WRITE setCodePage USER true)
public:
    CodePageBox(const QList<CodePageEntry> &entries, QWidget *parent = nullptr);

    QVariant codePage() const;
    void setCodePage(const QVariant &stored);
    // The chosen entry's code page; the stored number while none is chosen.
    int currentCodePage() const;
    // A stored `stored` is shown as the entry of `shown` (0 sends UTF-8 where "发布编码" has no entry 0).
    void showAs(int stored, int shown);

    void hidePopup() override;

signals:
    // The list the user opened has closed again (with or without a new choice).
    void popupClosed();

private:
    QVariant m_stored;      // the value as loaded
    int m_storedIndex = -1; // the entry shown for it, -1 for none
    QList<std::pair<int, int>> m_shownAs;
};
