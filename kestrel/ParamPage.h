#pragma once

#include "ShowErrors.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include <string>
#include <vector>

class TParamPages;

// A step of the wizard: a form shown inside the main window. Its Next names the following
// page (GetController().NextPageClass) or raises to stay; FormShow runs each time the page
// becomes the visible one.
class TParamPage : public QWidget
{
    Q_OBJECT
public:
    explicit TParamPage(QWidget* parent = nullptr);
    ~TParamPage() override;

    virtual void GetInfo(QString& text) { text.clear(); }
    virtual void CloseEvent() {}
    virtual void Next() {}
    virtual void Prev() {}
    virtual void UpdatePage() {}
    virtual void SetDefaults() {}
    virtual void UpdateObject() {}
    virtual void Home() {}
    // The form's OnShow.
    virtual void FormShow() {}

    // The class name of the page and whether it is of the named class or derives from it.
    virtual std::string ClassName() const;
    virtual bool IsOfClass(const std::string& className) const;
    // The caption of its form.
    QString Caption() const { return windowTitle(); }

    void SetOwner(TParamPages* owner);
    TParamPages* Owner() const { return FOwner; }
    int GetIndex() const;

    // The page "< Назад" returns to.
    QPointer<TParamPage> PrevPage;

private:
    friend class TParamPages;
    TParamPages* FOwner = nullptr;
};

// The pages of the main window, in their fixed order. Owns the pages.
class TParamPages
{
public:
    TParamPages() = default;
    ~TParamPages();
    TParamPages(const TParamPages&) = delete;
    TParamPages& operator=(const TParamPages&) = delete;

    int Count() const { return static_cast<int>(FList.size()); }
    TParamPage* Items(int index) const { return FList.at(static_cast<size_t>(index)); }
    int GetItemIndex(const TParamPage* page) const;
    void InsertItem(TParamPage* page);
    void RemoveItem(TParamPage* page);
    // The first page of the class or of a class derived from it; nullptr when none.
    TParamPage* PageByClass(const std::string& className) const;
    int IndexByClass(const std::string& className) const;
    int PageIndexByTag(int tag) const;
    void CloseEvent();
    void UpdatePage();
    void UpdateObject();

    int PageIndex = 0;

private:
    std::vector<TParamPage*> FList;
};

// A page that is not built yet: the right class name (and base class) and caption; its Next
// names no page.
class TPlaceholderPage : public TParamPage
{
    Q_OBJECT
public:
    TPlaceholderPage(QWidget* parent, const std::string& className, const QString& caption,
                     const std::string& baseClassName = {});
    std::string ClassName() const override { return FClassName; }
    bool IsOfClass(const std::string& className) const override;

private:
    std::string FClassName;
    std::string FBaseClassName;
};

// "Courier New" (a fixed-pitch font where it is missing) for the report memos.
QFont CourierFont();
// The pages' large text: the widget's font at 16 pixels.
void SetPageFont(QWidget* widget);
