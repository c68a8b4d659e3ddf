// Control identifiers of the main dialog DLG1, shared by the template and the program.
// IDOK (trim) and IDCANCEL (close) are the platform's own values 1 and 2.
#pragma once

#define IDC_FILELIST 2001
#define IDC_BACKUPDIR 2002
#define IDC_BROWSE 2003
#define IDC_PROGRESS 2010
#define IDC_STATUS 2011
#define IDC_SOURCEDIR 2012
#define IDC_TOP 2020
#define IDC_LEFT 2021
#define IDC_RIGHT 2022
#define IDC_BOTTOM 2023
#define IDC_PREVIEW 2030
#define IDC_ZOOMVIEW 2031
#define IDC_SELECTRECT 2032
// The SDK also names an obsolete cursor IDC_SIZE; here the name is the size label's id.
#undef IDC_SIZE
#define IDC_SIZE 2034
#define IDC_CLEARALL 2035
#define IDC_DELETE 2036
#define IDC_TOPSPIN 2040
#define IDC_LEFTSPIN 2041
#define IDC_RIGHTSPIN 2042
#define IDC_BOTTOMSPIN 2043
#define IDC_ZOOM1 2060
#define IDC_ZOOM2 2061
#define IDC_ZOOM4 2062
