#pragma once

#include "untPages.h"

#include <vector>

// The program's table of contents: ten groups, each with its pages in tab order.
struct TPageEntry
{
    const char* className;
    const char* caption;
    TPageFactory factory; // empty: the page is a placeholder
};

struct TPageGroup
{
    const char* name;
    std::vector<TPageEntry> pages;
};

const std::vector<TPageGroup>& PageGroups();

// Creates the page of an entry (a placeholder when it has no factory).
TPage* CreatePageOf(const TPageEntry& entry, QWidget* owner);

template <typename T> TPage* MakePage(QWidget* owner) { return new T(owner); }
