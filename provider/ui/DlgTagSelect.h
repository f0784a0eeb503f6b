// DlgTagSelect.h - "Select Tag": the tags of the project's working folder, to fill a field.
//   CDlgTagSelect
#pragma once

#include "resources/resource.h"
#include "windowkit/Dialog.h"

#include <string>

class CCVSContext;

class CDlgTagSelect : public CDialog {
public:
    enum { IDD = IDD_TAG_SELECT };

    CDlgTagSelect(CCVSContext* context, HWND parent = nullptr) : CDialog(IDD, parent), m_context(context) {}

    std::string m_path;      // whose tags are listed
    std::string m_chosenTag; // after IDOK; empty when nothing was selected

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CCVSContext* m_context;
};
