/* cvs2ntlib.h - the public boundary of cvs2ntlib.dll, our in-process CVS client.
 *
 * A host registers its hooks, then calls dllglue_main() with one cvs command line
 * (global options, command word, its options and files, as the cvs program takes
 * them). The command runs to its end on the calling thread. Console text and every
 * environment lookup go to the hooks, on that thread, with the user data given to
 * dllglue_main(); the process environment is never read.
 *
 * All functions use the C calling convention and plain (undecorated) names.
 *
 * How some command lines are taken (where the cvs program gives no guidance or
 * where the provider needs more than it does):
 *   import "-I *" ...   one argument: option -I with the text " *". As with the cvs
 *                       program, the text is split at blanks into patterns, so the
 *                       pattern is "*" and every file is ignored: the import makes
 *                       an empty module, and -C makes the folder its working copy.
 *   import without a release tag, or with an empty or invalid vendor tag: valid
 *                       tags are made ("start", "vendor", invalid characters as "_")
 *                       and named on standard output.
 *   ls PATH             in a working folder, PATH is below that folder (as with
 *                       cvs); with -d, outside a working copy, or when PATH equals
 *                       the folder's own CVS/Repository, PATH is a repository path
 *                       from the root and a missing one fails. -e with -l lists in
 *                       the Entries form; -q is quiet.
 *   rename OLD NEW      done as "add NEW" and "remove OLD", completed by the next
 *                       commit (servers have no rename).
 *   add -ku FILE        stored as binary (-kb), with a note on standard output.
 *   edit -x FILE        fails when anyone else (another user, host or folder) edits
 *                       FILE; otherwise a normal edit.
 *   unedit FILE         asks "FILE has been modified; revert changes? " on standard
 *                       output, then looks up CVSLIB_YESNO ("yes"/"y" reverts).
 * Extra environment names: CVSLIB_TIMEOUT (seconds that any wait on the server
 * may last: connecting, a reply, a write the server does not take, a server
 * program that stays after its input ends; default 300 for connecting and for a
 * server program that stays, no limit for replies and writes, where a dead peer
 * is noticed by TCP keepalive or the pipe closing and abort ends the wait). CVS_CLIENT_LOG is never
 * honoured. The password file (HOME/.cvspass) is only ever readable by the user.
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

/* A chunk of console text: length bytes, followed by a NUL. The bytes themselves may hold
 * NUL bytes (a binary file printed by "update -p"), so a host that keeps every byte reads
 * length bytes rather than up to the first NUL. Returns 0. */
typedef int(DLLGLUE_CALL* dllglue_console_hook)(const char* text, int length, void* user_data);
/* Called with the command's exit code when it ends. Returns 0. */
typedef int(DLLGLUE_CALL* dllglue_exit_hook)(int code);
/* The value of an environment variable, or NULL when it is not set. The text must
 * stay valid until the next lookup. */
typedef const char*(DLLGLUE_CALL* dllglue_getenv_hook)(const char* name, void* user_data);

/* Runs one command. program is the path of cvs.exe (used to start a local server);
 * argv holds argc arguments after the program name. Returns 0 on success, another
 * value on failure or abort: 1 for the command's own failure as the cvs program
 * reports it (differences found, conflicts, refused by the server, an abort), 2
 * when the connection or the server's replies failed (malformed or cut reply,
 * dropped connection, time-out), so the result of the command is unknown. */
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
