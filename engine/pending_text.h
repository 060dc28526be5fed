/*
 * Declares the pending text helpers; the closing using-directive lets includers call them
 * unqualified.
 */
#pragma once
#include <QString>
namespace pending {
QString TrimAll(const QString &t);
QString EscapeFileName(const QString &t);
QString DecodeHtmlEntities(const QString &t);
QString UrlDecodeCodePage(const QString &t, int cp);
QString Base64DecodeUtf8(const QString &t);
} // namespace pending
using namespace pending;
