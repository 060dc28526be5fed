#include "gui/qttranslations.h"

#include "engine/platform/programfolder.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
const QString TranslatorName = QStringLiteral("qtbase_zh_CN");
} // namespace

bool installQtChineseTranslations()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    if (app->findChild<QTranslator *>(TranslatorName, Qt::FindDirectChildrenOnly))
        return true;
    // The application owns it: it is installed for as long as the application runs.
    auto *translator = new QTranslator(app);
    translator->setObjectName(TranslatorName);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Qt's own folder first; a program folder carried to a machine without them may bring its own copy.
    const QString folders[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               ProgramFolder() + QStringLiteral("translations")};
    for (const QString &folder : folders) {
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}
