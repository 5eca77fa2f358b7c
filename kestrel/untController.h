#pragma once

#include "untRegParams.h"

#include <string>

class TParamPage;

// What the controller forwards to the main window.
class IWizardWindow
{
public:
    virtual ~IWizardWindow() = default;
    virtual void Next() = 0;
    virtual void Prev() = 0;
    virtual void Home() = 0;
    virtual void EnableNext(bool value) = 0;
    virtual void EnablePrev(bool value) = 0;
    virtual void EnableHome(bool value) = 0;
    virtual void EnableSettings(bool value) = 0;
    virtual TParamPage* FindPageByClass(const std::string& className) const = 0;
};

// The state the wizard's pages share. Page classes are named by their class names; a page
// matches a name when it is of that class or derives from it.
class TController
{
public:
    std::string PrevPageClass;
    std::string NextPageClass;
    TParamPage* CurrentPage = nullptr;
    bool IsOFDSettingMode = false;
    std::string SerialNumber;
    std::string IP;
    bool DHCP = false;
    int TCPPort = 0;
    std::string KKTName;
    std::string KKTSN;
    bool Yur = false;
    bool IsRNDIS = false;
    int NetType = 0;
    bool IsComConnection = false;
    TRegParams RegParams;
    bool BrisaMode = false;

    // The main window registers itself while it exists; without one the calls do nothing.
    void SetWindow(IWizardWindow* window) { FWindow = window; }
    IWizardWindow* Window() const { return FWindow; }

    // "Далее >" and "< Назад" as if pressed (only when the button is enabled); Home.
    void Next();
    void Prev();
    void Home();
    void EnableNext(bool value);
    void EnablePrev(bool value);
    void EnableHome(bool value);
    void EnableSettings(bool value);
    TParamPage* FindPageByClass(const std::string& className) const;
    void ClearRegParams();

private:
    IWizardWindow* FWindow = nullptr;
};

// The one controller of the process, made on first use.
TController& GetController();
// Tests start from a fresh state (the window registration is kept).
void ResetController();
