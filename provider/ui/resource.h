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

// Check-in comments and comment templates (comments.rc)
#define IDD_COMMENT 10041
#define IDD_COMMENT_OPTS 10043
#define IDC_COMMENT_TEXT 10011
#define IDC_COMMENT_BODY 10012
#define IDC_COMMENT_TEMPLATES 10018
#define IDC_COMMENT_DONOTDISPLAY 10023
#define IDC_COMMENT_REMOVE 1021
#define IDC_COMMENT_SAVE 1022
