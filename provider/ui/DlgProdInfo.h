// DlgProdInfo.h - the "About Pendra" panel of the settings dialog.
//   CPanelProdInfo  the product line with the provider's version, and the update check
#pragma once

#include "resources/resource.h"
#include "windowkit/Dialog.h"

class CPanelProdInfo : public CDialog {
public:
    enum { IDD = IDD_PROD_INFO };

    explicit CPanelProdInfo(HWND parent = nullptr) : CDialog(IDD, parent) {}

protected:
    BEGIN_MSG_MAP(CPanelProdInfo)
    COMMAND_ID_HANDLER(IDC_PROD_CHECKUPDATES, OnCheckForUpdates)
    END_MSG_MAP()

    void DoDataExchange(CDataExchange& dx) override;
    BOOL OnInitDialog() override;
    // A child panel has no OK or Cancel of its own.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnCheckForUpdates();
};
