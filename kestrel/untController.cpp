/*
 * Keeps the wizard's shared state in one lazily made object and passes navigation and button calls
 * to the window registered with it. Without a window those calls return at once and the page
 * lookup gives a null pointer.
 */
#include "untController.h"

#include <memory>

namespace {
std::unique_ptr<TController>& ControllerInstance()
{
    static std::unique_ptr<TController> instance;
    return instance;
}
} // namespace

TController& GetController()
{
    auto& instance = ControllerInstance();
    if (!instance)
        instance = std::make_unique<TController>();
    return *instance;
}

void ResetController()
{
    // The pointer is read before the assignment, which destroys the old controller holding it.
    // References taken from GetController earlier dangle afterwards.
    IWizardWindow* window = GetController().Window();
    ControllerInstance() = std::make_unique<TController>();
    ControllerInstance()->SetWindow(window);
}

void TController::Next()
{
    if (FWindow)
        FWindow->Next();
}

void TController::Prev()
{
    if (FWindow)
        FWindow->Prev();
}

void TController::Home()
{
    if (FWindow)
        FWindow->Home();
}

void TController::EnableNext(bool value)
{
    if (FWindow)
        FWindow->EnableNext(value);
}

void TController::EnablePrev(bool value)
{
    if (FWindow)
        FWindow->EnablePrev(value);
}

void TController::EnableHome(bool value)
{
    if (FWindow)
        FWindow->EnableHome(value);
}

void TController::EnableSettings(bool value)
{
    if (FWindow)
        FWindow->EnableSettings(value);
}

TParamPage* TController::FindPageByClass(const std::string& className) const
{
    return FWindow ? FWindow->FindPageByClass(className) : nullptr;
}

// The leading :: picks the free function; without it the name would resolve to this method.
void TController::ClearRegParams() { ::ClearRegParams(RegParams); }
