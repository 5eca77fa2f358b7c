#pragma once

#include "ParamPage.h"

#include <functional>
#include <vector>

using TParamPageFactory = std::function<TParamPage*(QWidget* parent)>;

// One page of the main window, in the fixed order.
struct TWizardPageEntry
{
    const char* className;
    const char* caption;
    TParamPageFactory factory;           // empty: the page is a placeholder
    const char* baseClassName = nullptr; // the shared form of a placeholder's class, if any
};

// The 32 pages in their fixed order.
const std::vector<TWizardPageEntry>& WizardPages();

// Creates the page of an entry (a placeholder when it has no factory).
TParamPage* CreatePageOf(const TWizardPageEntry& entry, QWidget* parent);

template <typename T> TParamPage* MakePage(QWidget* parent) { return new T(parent); }
