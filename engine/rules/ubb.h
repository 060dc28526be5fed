#pragma once

#include <QString>
#include <QStringView>

// HTML turned into bulletin-board code (UBB) for forums that take no HTML: a fixed sequence of rewrites
// (tables, cells, headings, images, quotes, lists) and a walker that converts the elements of one tag at a
// time from the outside in (bold, italics, links, fonts, paragraphs). Pure text functions; the loops over
// tables, cells and images call runIdle() once per element.

QString HtmlToUbb(const QString &html);

enum class UbbHandler
{
    Simple, // "[name]" content "[/name]"; a blank element goes
    Link,   // "[url=...]" or "[email=...]"; a "javascript:" link keeps only its text
    Font,   // face, size, color and style as [font=], [size=], [color=], ...
    Align   // div, p and span: their style, and the align of div and p
};

// Every element of the tag in the text converted by the handler, nested elements of the same tag as well
// (up to 200 levels; deeper ones keep their text and tags). The tag is found in any case. ubbName is the
// UBB name of a simple handler.
QString ConvertTagPairs(const QString &tag, const QString &text, UbbHandler handler,
                        const QString &ubbName = QString());

// What a handler makes of one element: its content, converted, between open and close (trimmed when
// trimContent), or, when replaced, the replacement instead of the whole element.
struct UbbElement
{
    QString open = {};
    QString close = {};
    bool trimContent = false;
    bool replaced = false;
    QString replacement = {};
};

// attributes: the start tag's text between "<" + tag and ">"; content: the element's raw content.
UbbElement UbbSimpleTag(const QString &attributes, QStringView content, const QString &ubbName);
UbbElement UbbLinkTag(const QString &attributes, QStringView content);
UbbElement UbbFontTag(const QString &attributes);
UbbElement UbbAlignTag(const QString &tag, const QString &attributes, QStringView content);
// The style attribute's alignment, float, colour, font, size, bold, italics and underline appended to the
// openings, their closings put in front of the closings.
void UbbStyleTag(const QString &attributes, QString &openings, QString &closings);

// "[table=width,background]", "[table=width]" or "[table]".
QString UbbTableAttrs(const QString &attributes);
// "[td=colspan,rowspan,width]", "[td=colspan,rowspan]" or "[td]".
QString UbbCellAttrs(const QString &attributes);
// "[img=width,height]source[/img]" or "[img]source[/img]"; empty when the tag has no source.
QString UbbImageTag(const QString &tag);

// The value of "name=" (name given with its "="): quoted up to the same quote, else up to a blank; trimmed.
QString UbbTagAttr(const QString &attributes, const QString &nameWithEquals);
// The value of an attribute written name, optional blanks, "=", optional blanks and the value, quoted (up
// to the same quote) or not (up to a blank or ">"). The name may end a longer attribute name.
QString UbbAttrValue(const QString &attributes, const QString &name);
