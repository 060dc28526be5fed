/*
 * Registers a Qt-backed lower-casing function on the SQLite handle beneath a Qt connection, so SQL
 * on that connection can call ovlower().
 */
#include "engine/data/sqlfold.h"

#include "engine/data/dbschema.h"

#include <QString>

#include <sqlite3.h>

namespace {
void lowerText(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *units = static_cast<const char16_t *>(sqlite3_value_text16(arguments[0]));
    // Read after the UTF-16 conversion so that it measures that text; 6 bytes give 3 units.
    const int bytes = sqlite3_value_bytes16(arguments[0]);
    const QString lowered = QString::fromUtf16(units, bytes / 2).toLower();
    // SQLITE_TRANSIENT makes SQLite take its own copy, since lowered dies on return.
    sqlite3_result_text16(context, lowered.utf16(), int(lowered.size() * 2), SQLITE_TRANSIENT);
}
} // namespace

bool InstallLowerFunction(const QSqlDatabase &db)
{
    sqlite3 *handle = sqliteHandle(db);
    return handle && sqlite3_create_function_v2(handle, "ovlower", 1,
                                                SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                                nullptr, lowerText, nullptr, nullptr, nullptr) == SQLITE_OK;
}
