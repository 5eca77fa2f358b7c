/*
 * Renders one element with its attributes as a complete XML document text, passing each attribute
 * value through the escaper; element and attribute names are written as they stand.
 */
#include "XmlWriter.h"

#include "WideText.h"

std::string XmlEscapeAttribute(std::string_view value)
{
    // Round trip through UTF-16 replaces malformed UTF-8.
    const std::string text = Utf16ToUtf8(Utf8ToUtf16(value));
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // The cast keeps UTF-8 bytes of 0x80 and above out of this branch where char is
            // signed; without it each byte of a Cyrillic letter would become U+FFFD.
            if (static_cast<unsigned char>(c) < 0x20)
                out += "\xEF\xBF\xBD";
            else
                out += c;
        }
    }
    return out;
}

std::string XmlDocumentText(const TXmlElement& root)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root.Name;
    for (const auto& [name, value] : root.Attributes)
        text += " " + name + "=\"" + XmlEscapeAttribute(value) + "\"";
    text += "/>\n";
    return text;
}
