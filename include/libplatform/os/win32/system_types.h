// Windows: the interface's base types and records are the system's own
// (DWORD, SYSTEMTIME, FILETIME, GUID, ...), so that callers that include the
// system headers themselves meet no second definition. The interface is wide
// throughout, so the system's macros take their wide forms (LoadString is
// LoadStringW, as in every Unicode program).
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <windows.h>
