/* cvs2ntlib.h - the public boundary of cvs2ntlib.dll, our in-process CVS client.
 *
 * A host registers its hooks, then calls dllglue_main() with one cvs command line
 * (global options, command word, its options and files, as the cvs program takes
 * them). The command runs to its end on the calling thread. Console text and every
 * environment lookup go to the hooks, on that thread, with the user data given to
 * dllglue_main(); the process environment is never read.
 *
 * All functions use the C calling convention and plain (undecorated) names.
 */
#ifndef CVS2NTLIB_H
#define CVS2NTLIB_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define DLLGLUE_CALL __cdecl
#else
#define DLLGLUE_CALL
#endif

/* A NUL-terminated chunk of console text; length is strlen(text). Returns 0. */
typedef int(DLLGLUE_CALL* dllglue_console_hook)(const char* text, int length, void* user_data);
/* Called with the command's exit code when it ends. Returns 0. */
typedef int(DLLGLUE_CALL* dllglue_exit_hook)(int code);
/* The value of an environment variable, or NULL when it is not set. The text must
 * stay valid until the next lookup. */
typedef const char*(DLLGLUE_CALL* dllglue_getenv_hook)(const char* name, void* user_data);

/* Runs one command. program is the path of cvs.exe (used to start a local server);
 * argv holds argc arguments after the program name. Returns 0 on success, another
 * value on failure or abort. */
typedef int(DLLGLUE_CALL* dllglue_main_fn)(const char* program, int argc, char** argv, void* user_data);
typedef void(DLLGLUE_CALL* dllglue_sethook_fn)(void* hook);
typedef void(DLLGLUE_CALL* dllglue_abort_fn)(void);

#ifdef CVS2NTLIB_BUILD
int DLLGLUE_CALL dllglue_main(const char* program, int argc, char** argv, void* user_data);
void DLLGLUE_CALL dllglue_setconsoleout(dllglue_console_hook hook);
void DLLGLUE_CALL dllglue_setconsoleerr(dllglue_console_hook hook);
void DLLGLUE_CALL dllglue_setconsoleexit(dllglue_exit_hook hook);
void DLLGLUE_CALL dllglue_setgetenv(dllglue_getenv_hook hook);
/* Ends the running command promptly (callable from any thread). */
void DLLGLUE_CALL dllglue_abort(void);
#endif

#ifdef __cplusplus
}
#endif
#endif
