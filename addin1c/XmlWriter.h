#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A small XML writer for the add-in's description: one element with attributes, rendered after
// the declaration line. Attribute values are escaped; characters XML cannot carry become U+FFFD.
struct TXmlElement
{
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Attributes; // in order

    void SetAttribute(std::string name, std::string value)
    {
        Attributes.emplace_back(std::move(name), std::move(value));
    }
};

// "<?xml version="1.0" encoding="UTF-8"?>", a line end, the element and a line end.
std::string XmlDocumentText(const TXmlElement& root);
// & < > " as entities, tab, CR and LF as character references, other control characters and
// malformed UTF-8 as U+FFFD.
std::string XmlEscapeAttribute(std::string_view value);
