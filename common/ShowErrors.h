#pragma once

#include <functional>

class QWidget;

// Runs body. The silent abort (EAbort) ends it quietly; any other error is shown in an error
// box over parent. True when body ended normally. No exception leaves it.
bool RunGuarded(QWidget* parent, const std::function<void()>& body);
