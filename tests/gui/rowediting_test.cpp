// Editing a rule row through QDataWidgetMapper over QSqlTableModel, as the editor windows do: passwords
// through the password binding, wide numbers through their edit, single columns written at once.
#include "engine/data/secretstore.h"
#include "gui/columnwrite.h"
#include "gui/passwordbinding.h"
#include "gui/widenumberedit.h"
#include "support/itemclicks.h"
#include "support/programfolder.h"
#include "support/recording.h"

#include <QDataWidgetMapper>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {
const QString Connection = QStringLiteral("rowediting");

// Holds one rule_post row with two protected columns, and binds it to real widgets. An edit passes
// through three places: the widget, then the model on mapper submit, then the file on submitAll().
// The tests compare these places to see how far a change has travelled.
class RowEditingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(keys.isValid());
        // The key folder must be set before protect() is called below, since the stored values are
        // to be readable under this key.
        useKeys(QStringLiteral("mine"));
        {
            // The extra scope drops the local handle at once; the connection stays registered
            // under its name and is fetched again by that name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
            db.setDatabaseName(folder.baseDb());
            ASSERT_TRUE(db.open());
        }
        QSqlQuery insert(QSqlDatabase::database(Connection));
        // 9999999999 does not fit in 32 bits, so a narrowing anywhere between file and edit would
        // show.
        ASSERT_TRUE(
            insert.prepare(QStringLiteral("insert into rule_post (name, FTPuser, FTPpsw, userlist, len_c_l) "
                                          "values ('发布', 'ftp', :psw, :list, 9999999999)")));
        insert.bindValue(QStringLiteral(":psw"), SecretStore::protect(QStringLiteral("秘密")));
        insert.bindValue(QStringLiteral(":list"), SecretStore::protect(QStringLiteral("a|1\r\nb|2")));
        ASSERT_TRUE(insert.exec());
    }

    // The order matters: the window's mapper refers to the model, and the model holds the
    // connection, which should be unused when it is removed. The key folder is static state, so it
    // is reset for whatever runs next.
    void TearDown() override
    {
        window.reset();
        model.reset();
        QSqlDatabase::removeDatabase(Connection);
        SecretStore::setKeyFolder(QString());
    }

    // Each name is its own folder under the temporary one, so switching names switches to another
    // key.
    void useKeys(const QString &name) { SecretStore::setKeyFolder(keys.path() + u'/' + name); }

    // Asks the database and not the model, so edits still pending in the model are not seen.
    QVariant stored(const char *column) const
    {
        return folder.value(folder.baseDb(),
                            QStringLiteral("select %1 from rule_post").arg(QLatin1String(column)));
    }
    // There is no where clause, so the update reaches every row of the table; the tests rely on
    // the single row made in SetUp().
    void store(const char *column, const QString &value)
    {
        QSqlQuery update(QSqlDatabase::database(Connection));
        update.prepare(QStringLiteral("update rule_post set %1 = :v").arg(QLatin1String(column)));
        update.bindValue(QStringLiteral(":v"), value);
        ASSERT_TRUE(update.exec());
    }

    // The editor's row as a window binds it.
    void open()
    {
        model = std::make_unique<QSqlTableModel>(nullptr, QSqlDatabase::database(Connection));
        model->setTable(QStringLiteral("rule_post"));
        // Changes stay in the model until submitAll(), which lets a window cancel them with
        // revertAll().
        model->setEditStrategy(QSqlTableModel::OnManualSubmit);
        ASSERT_TRUE(model->select());
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        name = new QLineEdit(window.get());
        ftpUser = new QLineEdit(window.get());
        FTPpsw = new QLineEdit(window.get());
        userlist = new QPlainTextEdit(window.get());
        Lencl = new WideNumberEdit({.minimum = 1, .maximum = 9999999999, .blank = 1}, window.get());
        for (QWidget *field :
             {static_cast<QWidget *>(name), static_cast<QWidget *>(ftpUser), static_cast<QWidget *>(FTPpsw),
              static_cast<QWidget *>(userlist), static_cast<QWidget *>(Lencl)})
            layout->addWidget(field);
        mapper = new QDataWidgetMapper(window.get());
        // Typed text stays in the widgets until submit(). Automatic submission would push a
        // password into the model before prepareSubmit() had run.
        mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        // The model comes before the mappings, because setModel() clears existing ones.
        mapper->setModel(model.get());
        binding = new PasswordBinding(mapper);
        mapper->addMapping(name, model->fieldIndex(QStringLiteral("name")));
        mapper->addMapping(ftpUser, model->fieldIndex(QStringLiteral("FTPuser")));
        binding->addPassword(FTPpsw, model->fieldIndex(QStringLiteral("FTPpsw")));
        binding->addPassword(userlist, model->fieldIndex(QStringLiteral("userlist")));
        mapper->addMapping(Lencl, model->fieldIndex(QStringLiteral("len_c_l")));
        // Mapping alone fills nothing; moving to the first row loads the values into the fields.
        mapper->toFirst();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The window's save sequence.
    bool save()
    {
        // Runs before the mapper touches the model, so a failed protection leaves both the model
        // and the file as they were.
        if (!binding->prepareSubmit())
            return false;
        if (!mapper->submit() || !model->submitAll())
            return false;
        // A successful submitAll() reads the table again and the mapper loses its row, so it is
        // set anew.
        mapper->toFirst();
        return true;
    }

    // Uses key events instead of setText(), so the widgets see the edits as a user's. An empty
    // text leaves the field cleared.
    static void retype(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        typeText(field, text);
    }

    TestProgramFolder folder;
    QTemporaryDir keys;
    RecordingPrompts prompts;
    std::unique_ptr<QSqlTableModel> model;
    std::unique_ptr<QWidget> window;
    // The mapper and the edits belong to the window, so these pointers are valid only from open()
    // until the window is reset.
    QDataWidgetMapper *mapper = nullptr;
    PasswordBinding *binding = nullptr;
    QLineEdit *name = nullptr;
    QLineEdit *ftpUser = nullptr;
    QLineEdit *FTPpsw = nullptr;
    QPlainTextEdit *userlist = nullptr;
    WideNumberEdit *Lencl = nullptr;
};
} // namespace

TEST_F(RowEditingTest, PasswordsShowClearAndUntouchedOnesStayAsStored)
{
    // Taken before the window opens, to compare the protected text itself and not just what it
    // decodes to.
    const QVariant psw = stored("FTPpsw");
    const QVariant list = stored("userlist");
    open();
    EXPECT_EQ(FTPpsw->text(), QStringLiteral("秘密"));
    // The stored CR LF reads as a plain LF here, because the memo's text uses LF. Showing it must
    // not count as an edit.
    EXPECT_EQ(userlist->toPlainText(), QStringLiteral("a|1\nb|2"));
    EXPECT_EQ(Lencl->text(), QStringLiteral("9999999999"));

    retype(name, QStringLiteral("新名"));
    ASSERT_TRUE(save());
    EXPECT_EQ(stored("name").toString(), QStringLiteral("新名"));
    EXPECT_EQ(stored("FTPpsw"), psw) << "not even protected anew";
    EXPECT_EQ(stored("userlist"), list);
    EXPECT_EQ(stored("len_c_l").toLongLong(), 9999999999);
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(RowEditingTest, TypedPasswordsAreStoredProtected)
{
    open();
    retype(FTPpsw, QStringLiteral("new pass"));
    userlist->setFocus();
    // Typing goes on after the last line, so the two existing entries must survive next to the new
    // one.
    QTest::keyClick(userlist, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(userlist, Qt::Key_Return);
    QTest::keyClicks(userlist, QStringLiteral("c|3"));
    ASSERT_TRUE(save());
    const QString psw = stored("FTPpsw").toString();
    const QString list = stored("userlist").toString();
    EXPECT_TRUE(psw.startsWith(SecretStore::Prefix)) << qPrintable(psw);
    EXPECT_EQ(SecretStore::unprotect(psw), QStringLiteral("new pass"));
    // The memo's LF breaks are turned back into CR LF on saving, for the old lines and the new
    // one.
    EXPECT_EQ(SecretStore::unprotect(list), QStringLiteral("a|1\r\nb|2\r\nc|3"));
    EXPECT_FALSE(list.contains(QStringLiteral("c|3")));
    EXPECT_EQ(FTPpsw->text(), QStringLiteral("new pass")) << "the saved row shows again";

    // Emptied on purpose: stored empty.
    retype(FTPpsw, QString());
    ASSERT_TRUE(save());
    EXPECT_EQ(stored("FTPpsw").toString(), QString());
}

TEST_F(RowEditingTest, AValueUnderAnotherKeyShowsEmptyAndIsNeverReplacedByEmpty)
{
    const QVariant psw = stored("FTPpsw");
    // Switched before open(), so the row made under the first key cannot be decoded when the field
    // is filled.
    useKeys(QStringLiteral("another user"));
    open();
    EXPECT_EQ(FTPpsw->text(), QString());
    retype(ftpUser, QStringLiteral("other"));
    // The field is empty but was not typed in, unlike the deliberate clearing in the previous
    // test, so the stored value has to stay.
    ASSERT_TRUE(save());
    EXPECT_EQ(stored("FTPpsw"), psw);
    EXPECT_EQ(stored("FTPuser").toString(), QStringLiteral("other"));

    // Typing a new one replaces it.
    retype(FTPpsw, QStringLiteral("mine now"));
    ASSERT_TRUE(save());
    EXPECT_EQ(SecretStore::unprotect(stored("FTPpsw").toString()), QStringLiteral("mine now"));
}

TEST_F(RowEditingTest, AClearValueOfAnOlderVersionIsProtectedAtTheNextSave)
{
    store("FTPpsw", QStringLiteral("old plain"));
    open();
    EXPECT_EQ(FTPpsw->text(), QStringLiteral("old plain"));
    // Nothing was edited, yet this save changes the column: an untouched value is left alone only
    // if it is already protected.
    ASSERT_TRUE(save());
    const QString psw = stored("FTPpsw").toString();
    EXPECT_TRUE(SecretStore::isProtected(psw));
    EXPECT_EQ(SecretStore::unprotect(psw), QStringLiteral("old plain"));
}

TEST_F(RowEditingTest, WhenProtectionFailsNothingIsSaved)
{
    open();
    retype(name, QStringLiteral("不该保存"));
    retype(FTPpsw, QStringLiteral("typed"));
    // No key can be made: its folder would lie inside a file.
    const QString blocker = keys.path() + QStringLiteral("/file");
    ASSERT_TRUE(writeTestFile(blocker, "x"));
    SecretStore::setKeyFolder(blocker + QStringLiteral("/keys"));
    // save() stops at prepareSubmit(), so the new name is held back together with the password.
    EXPECT_FALSE(save());
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("密码加密失败，未能保存"));
    EXPECT_EQ(stored("name").toString(), QStringLiteral("发布"));
    EXPECT_TRUE(SecretStore::isProtected(stored("FTPpsw").toString()));
    EXPECT_EQ(FTPpsw->text(), QStringLiteral("typed")) << "the edits stay for another try";

    // A submit without the preparation still never writes the clear text or an empty one.
    ASSERT_TRUE(mapper->submit());
    ASSERT_TRUE(model->submitAll());
    EXPECT_TRUE(SecretStore::isProtected(stored("FTPpsw").toString()));
}

TEST_F(RowEditingTest, OneColumnIsWrittenAtOnceAndOtherPendingEditsStayPending)
{
    open();
    retype(ftpUser, QStringLiteral("pending"));
    ASSERT_TRUE(mapper->submit()); // into the model, not the file
    // The user column already has an unsaved change in the model, so this write must reach the
    // file without carrying that change along.
    ASSERT_TRUE(WriteColumnNow(*model, 0, QStringLiteral("name"), QStringLiteral("改名")));
    EXPECT_EQ(stored("name").toString(), QStringLiteral("改名"));
    EXPECT_EQ(stored("FTPuser").toString(), QStringLiteral("ftp"));
    // The edit shows the new value without a toFirst(), so the write also updates the model.
    EXPECT_EQ(name->text(), QStringLiteral("改名"));
    EXPECT_EQ(ftpUser->text(), QStringLiteral("pending"));

    // Cancel drops the pending edit, the written column stays.
    model->revertAll();
    mapper->toFirst();
    EXPECT_EQ(ftpUser->text(), QStringLiteral("ftp"));
    EXPECT_EQ(name->text(), QStringLiteral("改名"));

    // Without pending edits the row is read again; a later save keeps the value.
    ASSERT_TRUE(WriteColumnNow(*model, 0, QStringLiteral("name"), QStringLiteral("再改")));
    // A clean model shows that the value was not left behind as a pending change that a later save
    // or revert would touch.
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(name->text(), QStringLiteral("再改"));
    retype(ftpUser, QStringLiteral("saved"));
    ASSERT_TRUE(save());
    EXPECT_EQ(stored("name").toString(), QStringLiteral("再改"));
    EXPECT_EQ(stored("FTPuser").toString(), QStringLiteral("saved"));

    // A name with quotes is a bound value like any other; an unknown column or row writes nothing.
    ASSERT_TRUE(
        WriteColumnNow(*model, 0, QStringLiteral("name"), QStringLiteral("a'); drop table rule_post;--")));
    EXPECT_EQ(stored("name").toString(), QStringLiteral("a'); drop table rule_post;--"));
    EXPECT_FALSE(WriteColumnNow(*model, 0, QStringLiteral("nosuch"), 1));
    EXPECT_FALSE(WriteColumnNow(*model, 5, QStringLiteral("name"), QStringLiteral("x")));
}
