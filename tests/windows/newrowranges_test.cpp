// A new rule or plan, made with "新建规则" in its editor, against every number field of that editor: each
// value the new row stores lies within the range of the field that shows it, and the field shows it as
// stored. The ranges are read from the fields of the real windows, so a field added or narrowed later is
// checked as well.
#include "engine/data/grouptree.h"
#include "gui/widenumberedit.h"
#include "windows/plan/frm_plan.h"
#include "windows/rulecj/frm_pz_cj.h"
#include "windows/ruleeditorfixture.h"
#include "windows/rulekey/frm_pz_mg.h"
#include "windows/rulepost/frm_pz_post.h"

#include <QCheckBox>
#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>

namespace {

// One number field as the window has it.
struct NumberField
{
    QString name;
    double minimum = 0;
    double maximum = 0;
    std::optional<double> shown; // empty: the field shows no number
};

std::optional<NumberField> numberField(QWidget *widget)
{
    if (auto *edit = qobject_cast<WideNumberEdit *>(widget)) {
        bool ok = false;
        const qint64 shown = edit->text().toLongLong(&ok);
        return NumberField{edit->objectName(), double(edit->range().minimum), double(edit->range().maximum),
                           ok ? std::optional<double>(double(shown)) : std::nullopt};
    }
    if (auto *spin = qobject_cast<QSpinBox *>(widget))
        return NumberField{spin->objectName(), double(spin->minimum()), double(spin->maximum()),
                           double(spin->value())};
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget))
        return NumberField{spin->objectName(), spin->minimum(), spin->maximum(), spin->value()};
    if (auto *slider = qobject_cast<QSlider *>(widget))
        return NumberField{slider->objectName(), double(slider->minimum()), double(slider->maximum()),
                           double(slider->value())};
    return std::nullopt;
}

// Fields that store their number through a hidden field of their own (the watermark's transparency).
QString columnStoredThrough(const QString &field)
{
    return field == QLatin1String("Alphabar") ? QStringLiteral("imgalpha") : QString();
}

class NewRowRangesTest : public RuleEditorTest<TFrm_pz_cj>
{
protected:
    void SetUp() override
    {
        RuleEditorTest::SetUp();
        ASSERT_TRUE(sql(QStringLiteral("insert into glist(g_name,g_type) values('组','cj'),('组','key'),"
                                       "('组','post'),('组','plan')")));
    }

    // The editor opened as its menu opens it, then "新建规则" with the name it proposes.
    void openWithNewRow(RuleEditorFrame *editor)
    {
        ASSERT_TRUE(editor->openRules());
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        click(child<QToolButton>(editor, editor->spec().newButtonName.toLatin1().constData()));
        for (QLineEdit *caption : editor->tree()->findChildren<QLineEdit *>())
            if (caption->isVisible())
                QTest::keyClick(caption, Qt::Key_Escape);
        QCoreApplication::processEvents();
        ASSERT_FALSE(editor->shownId().isEmpty());
        ASSERT_EQ(
            folder
                .value(folder.baseDb(),
                       QStringLiteral("select count(*) from %1").arg(groupKindTable(editor->spec().kind)))
                .toInt(),
            1);
    }

    // Every number field of the editor: its stored value (the column it is bound to) or, for fields that
    // show a part of configs, the value shown, inside its range; the names of the fields checked.
    QStringList checkNumberFields(RuleEditorFrame *editor)
    {
        QStringList checked;
        const QString table = groupKindTable(editor->spec().kind);
        const QSqlRecord columns = editor->model()->record();
        for (QWidget *widget : editor->findChildren<QWidget *>()) {
            const std::optional<NumberField> field = numberField(widget);
            if (!field)
                continue;
            const int section = editor->mapper()->mappedSection(widget);
            const QString column =
                section >= 0 ? columns.fieldName(section) : columnStoredThrough(field->name);
            SCOPED_TRACE(QString(field->name + u' ' + column).toStdString());
            std::optional<double> value = field->shown;
            if (!column.isEmpty()) {
                bool ok = false;
                value = folder
                            .value(folder.baseDb(), QStringLiteral("select \"%1\" from %2 where id=%3")
                                                        .arg(column, table, editor->shownId()))
                            .toDouble(&ok);
                EXPECT_TRUE(ok) << "a number is stored";
                EXPECT_EQ(field->shown, value) << "the field shows what is stored";
            }
            EXPECT_TRUE(value.has_value()) << "the field shows a number";
            if (value) {
                EXPECT_GE(*value, field->minimum);
                EXPECT_LE(*value, field->maximum);
            }
            checked.append(field->name);
        }
        return checked;
    }
};

} // namespace

TEST_F(NewRowRangesTest, EveryNumberOfANewRowLiesInItsFieldsRange)
{
    const struct
    {
        const char *kind;
        std::function<RuleEditorFrame *()> make;
        std::function<QTabWidget *(RuleEditorFrame *)> pages;
        // What the user opens besides the rule itself: a data item, a list level.
        std::function<void(RuleEditorFrame *)> show;
        QStringList fields; // at least these are checked
    } editors[] = {
        {"cj",
         [] { return new TFrm_pz_cj; },
         [](RuleEditorFrame *editor) { return static_cast<TFrm_pz_cj *>(editor)->pageControl(); },
         [](RuleEditorFrame *editor) {
             auto *items = child<QListWidget>(editor, "Litems");
             clickCell(items, items->model()->index(0, 0));
             click(child<QPushButton>(editor, "btn_addlistpage"));
             // The pictures show "最大分页数".
             child<QTabWidget>(editor, "pcsubpage")->setCurrentIndex(1);
             // Every entry of a list is taken, and so the count beside it waits, greyed.
             EXPECT_TRUE(child<QCheckBox>(editor, "getall")->isChecked());
             EXPECT_FALSE(child<WideNumberEdit>(editor, "getnum")->isEnabled());
         },
         {"getnum", "len_t", "lentl", "accessdelay", "subpagestep", "subpagemax", "listpagenum", "itemlen",
          "itemws_snum", "itemws_enum", "itemws_slen", "itemws_elen"}},
        {"post",
         [] { return new TFrm_pz_post; },
         [](RuleEditorFrame *editor) { return static_cast<TFrm_pz_post *>(editor)->pageControl(); },
         {},
         {"Lents", "Lentl", "Lencs", "Lencl", "ftpdelay", "FTPport", "proxyport"}},
        {"key",
         [] { return new TFrm_pz_mg; },
         [](RuleEditorFrame *editor) { return static_cast<TFrm_pz_mg *>(editor)->pageControl(); },
         {},
         {"usenum", "psortlevel", "Alphabar", "logow", "logoh"}},
        {"plan",
         [] { return new TFrm_plan; },
         [](RuleEditorFrame *editor) { return static_cast<TFrm_plan *>(editor)->pageControl(); },
         {},
         {"plandelaymin", "plandelaymax", "dayaction", "postnum", "nextplandelay", "log_maxsize"}},
    };
    for (const auto &e : editors) {
        SCOPED_TRACE(e.kind);
        std::unique_ptr<RuleEditorFrame> editor(e.make());
        openWithNewRow(editor.get());
        if (e.show)
            e.show(editor.get());
        const QStringList checked = checkNumberFields(editor.get());
        for (const QString &name : e.fields)
            EXPECT_TRUE(checked.contains(name)) << name.toStdString();
        screenshots(editor.get(), e.pages(editor.get()), QStringLiteral("newrow-") + QLatin1String(e.kind));
        editor->close();
    }
}
