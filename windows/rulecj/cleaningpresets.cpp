/*
 * Builds the table of cleaning presets once and hands out a reference to it. The presets zl_2 to
 * zl_17 are written out first, most of them through a helper that turns bare find texts into
 * deleting rows. The combined preset zl_1 is then assembled from copies of their rows and put in
 * front, so the order of the table decides both the menu order and the lookup by number.
 */
#include "windows/rulecj/cleaningpresets.h"

namespace {

QList<CleaningRule> deleting(std::initializer_list<const char16_t *> finds)
{
    QList<CleaningRule> rows;
    for (const char16_t *find : finds)
        rows.append({QString::fromUtf16(find), QString()});
    return rows;
}

QList<CleaningPreset> makePresets()
{
    QList<CleaningPreset> presets = {
        {QStringLiteral("zl_2"), QStringLiteral("过滤全部Html标记"), deleting({u"<<%var%>>"})},
        {QStringLiteral("zl_3"), QStringLiteral("过滤所有链接"), deleting({u"<a<%var%>>", u"</a>"})},
        {QStringLiteral("zl_4"), QStringLiteral("过滤表格标记"), deleting({u"<t<%var%>>", u"</t<%var%>>"})},
        {QStringLiteral("zl_5"), QStringLiteral("过滤表格"), deleting({u"<table<%var%></table>"})},
        {QStringLiteral("zl_6"), QStringLiteral("过滤层标记"), deleting({u"<div<%var%>>", u"</div>"})},
        {QStringLiteral("zl_7"), QStringLiteral("过滤层"), deleting({u"<div<%var%></div>"})},
        {QStringLiteral("zl_8"), QStringLiteral("过滤script脚本"), deleting({u"<script<%var%></script>"})},
        {QStringLiteral("zl_9"), QStringLiteral("过滤事件脚本"), deleting({u" on<%var%>=\"<%var%>\""})},
        {QStringLiteral("zl_10"), QStringLiteral("过滤select选单"), deleting({u"<select<%var%></select>"})},
        {QStringLiteral("zl_11"), QStringLiteral("过滤form表单"), deleting({u"<form<%var%></form>"})},
        {QStringLiteral("zl_12"), QStringLiteral("过滤输入框1"), deleting({u"<input<%var%>>"})},
        {QStringLiteral("zl_13"), QStringLiteral("过滤输入框2"), deleting({u"<textarea<%var%></textarea>"})},
        {QStringLiteral("zl_14"), QStringLiteral("过滤Iframe"), deleting({u"<iframe<%var%></iframe>"})},
        {QStringLiteral("zl_15"), QStringLiteral("过滤object对象"), deleting({u"<object<%var%></object>"})},
        {QStringLiteral("zl_16"), QStringLiteral("过滤字样式"), deleting({u"<font<%var%>>", u"</font>"})},
        {QStringLiteral("zl_17"),
         QStringLiteral("过滤空行"),
         {{QStringLiteral("<%crlf%><%blank%>"), QStringLiteral("\r\n")},
          {QStringLiteral("<%crlf%>"), QStringLiteral("\r\n")}}},
    };
    // The table starts with zl_2 at index 0, so zl_14 is read from index 12. This holds only until
    // zl_1 is prepended, and a new preset must keep the numbers without gaps.
    const auto rowsOf = [&presets](int number) { return presets.at(number - 2).rows; };
    CleaningPreset common{QStringLiteral("zl_1"), QStringLiteral("默认整理规则"), {}};
    // Seven presets of one row, four of two rows (4, 6, 3, 16) and a last one of one row make the
    // 16 rows, appended in this order.
    for (int number : {14, 8, 10, 12, 13, 15, 11, 4, 6, 3, 16, 9})
        common.rows += rowsOf(number);
    presets.prepend(common);
    return presets;
}

} // namespace

const QList<CleaningPreset> &CleaningPresets()
{
    // Built at the first call. Callers may keep the reference, since the list is const and lives
    // until the program ends.
    static const QList<CleaningPreset> presets = makePresets();
    return presets;
}
