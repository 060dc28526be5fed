#pragma once

// What the tests of collection pages, paging and data items share.
#include "engine/text/json.h"

#include <QString>

#include <gtest/gtest.h>

// A page document (or any JSON) from its text; the test fails when the text is not JSON.
inline Json parsedDocument(const QString &text)
{
    Json document;
    EXPECT_TRUE(JsonText::parse(text, &document)) << text.toStdString();
    return document;
}
