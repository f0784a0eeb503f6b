// resource.h - identifiers of the provider's resources (dialog templates, controls, clips).
#pragma once

// Login dialog
#define IDD_PASSWORD 133
#define IDC_PASSWORD_CVSROOT 1007
#define IDC_PASSWORD_PASSWORD 1008

// Status and progress window
#define IDD_STATUS 10036
#define IDR_AVI_STATUS 10039
#define IDC_STATUS_ACTIVITY 10049
#define IDC_STATUS_DETAILS 10050
#define IDC_STATUS_ANIMATION 10052
#define IDC_STATUS_CANCEL 10053

// Hidden message window
#define IDC_MSGWND 1125

// Connect dialog and module browser
#define IDD_CONNECT 132
#define IDC_CONNECT_CVSROOT 1007
#define IDC_CONNECT_WORKDIR 1008
#define IDC_CONNECT_BROWSE_MODULES 1015
#define IDC_CONNECT_BROWSE_FOLDER 1016
#define IDC_CONNECT_VERIFY 1022
#define IDC_CONNECT_MODULE 1040
#define IDD_MODULES 10028
#define IDC_MODULES_TREE 10001
