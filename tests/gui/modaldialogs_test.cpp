// The test helper that answers modal windows: it nests, and it fails a test instead of letting it hang.
#include "support/modaldialogs.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {
// A dialog whose "open" button runs another one modally, as an editor opens its input dialog.
class Nesting : public QDialog
{
public:
    explicit Nesting(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(parent ? QStringLiteral("inner") : QStringLiteral("outer"));
        auto *layout = new QVBoxLayout(this);
        auto *open = new QPushButton(QStringLiteral("open"), this);
        open->setObjectName(QStringLiteral("open"));
        auto *ok = new QPushButton(QStringLiteral("ok"), this);
        ok->setObjectName(QStringLiteral("ok"));
        layout->addWidget(open);
        layout->addWidget(ok);
        // inner.exec() runs its own event loop inside the click handler, so a click on "open"
        // returns only after the inner dialog has closed.
        connect(open, &QPushButton::clicked, this, [this] {
            Nesting inner(this);
            innerResult = inner.exec();
        });
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    // Neither Accepted (1) nor Rejected (0), so a run that never happened can be told apart.
    int innerResult = -1;
};

// The answer does nothing, so exec() would wait forever if the helper did not step in.
void dialogLeftOpen()
{
    ModalAnswer answer([](QWidget *) {}, 200);
    Nesting dialog;
    dialog.exec();
}

// No event loop is run here, so the failure has to come from the helper's own lifetime.
void noDialogAtAll()
{
    ModalAnswer answer([](QWidget *) {}, 100);
}
} // namespace

TEST(ModalAnswer, AnswersNestedDialogsInTurn)
{
    QStringList answered;
    Nesting outer;
    ModalAnswer first([&](QWidget *dialog) {
        answered << dialog->objectName();
        // Set up before "open" is clicked, because that click blocks until the inner dialog is
        // answered.
        ModalAnswer second([&](QWidget *inner) {
            answered << inner->objectName();
            clickChild(inner, "ok");
        });
        clickChild(dialog, "open");
        EXPECT_TRUE(second.answered());
        clickChild(dialog, "ok");
    });
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    EXPECT_EQ(outer.innerResult, QDialog::Accepted);
    EXPECT_EQ(answered, QStringList({QStringLiteral("outer"), QStringLiteral("inner")}));
}

TEST(ModalAnswer, FailsInsteadOfHanging)
{
    // The macro passes only if the call yields exactly one nonfatal failure containing this text.
    EXPECT_NONFATAL_FAILURE(dialogLeftOpen(), "is still open after its answer");
    EXPECT_NONFATAL_FAILURE(noDialogAtAll(), "never opened");
}
