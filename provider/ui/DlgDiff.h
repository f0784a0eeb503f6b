// DlgDiff.h - the file difference dialog.
//   CDlgDiff  "Pendra :> File Difference": picks the revision the working file is compared with
#pragma once

#include "operations/QueryRecords.h"
#include "resources/resource.h"
#include "windowkit/Dialog.h"

#include <string>
#include <vector>

class CCVSContext;

class CDlgDiff : public CDialog {
public:
    enum { IDD = IDD_DIFF };
    // The revision box offers at most this many of the newest revisions.
    static const size_t kMaxEntries = 30;

    CDlgDiff(CCVSContext* context, const std::string& path, HWND parent = nullptr)
        : CDialog(IDD, parent), m_context(context), m_fileName(path) {}

    // After IDOK: the chosen revision's record.
    CCVSRevision GetSelectedRevision() const;
    int GetSelectedIndex() const { return m_selectedIndex; }
    const std::vector<CCVSRevision>& GetRecords() const { return m_records; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    void OnOK() override;

private:
    CCVSContext* m_context;
    std::string m_fileName;
    std::vector<CCVSRevision> m_records;
    // Record index of each entry of the revision box: an entry whose text is already
    // there is left out, so entry and record numbers may differ.
    std::vector<size_t> m_entryRecords;
    int m_selectedIndex = -1;
};
