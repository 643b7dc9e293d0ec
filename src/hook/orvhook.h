/* liborvhook: system-wide hot keys and the Alt + right click call-up on X11.
 *
 * The five functions keep the classic contract: install/remove the keyboard
 * hook and the mouse hook, and pass the 82 in-use flags. The library does not
 * read the X connection by itself: the program shares its own connection
 * (OrvHookAttach) and feeds the library every X event it receives
 * (OrvHookFeedEvent), and calls OrvHookPoll while a hot key waits for the
 * user to let go of the keys. Messages are handed to the window's post
 * function from inside OrvHookFeedEvent or OrvHookPoll. */
#ifndef ORVHOOK_H
#define ORVHOOK_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define ORVHOOK_API __attribute__((visibility("default")))
#else
#define ORVHOOK_API
#endif

#define ORVHOOK_WM_SHOWPROGRAM 1025   /* WM_USER + 1 */
#define ORVHOOK_WM_HOTKEYPRESSED 1026 /* WM_USER + 2 */
#define ORVHOOK_CAPSLOCK_BIT 32768
#define ORVHOOK_SLOTS 82

#define ORVHOOK_MOD_CTRL 1u
#define ORVHOOK_MOD_SHIFT 2u
#define ORVHOOK_MOD_ALT 4u

/* Where messages go. WM_HOTKEYPRESSED: wParam = slot (+ ORVHOOK_CAPSLOCK_BIT
 * when Caps Lock was on), lParam = the window that had the keyboard focus.
 * WM_SHOWPROGRAM: both 0. */
typedef void (*OrvHookPostFn)(void* window, unsigned int message, unsigned long wParam,
                              unsigned long lParam);
typedef struct OrvHookWindow {
  OrvHookPostFn post;
  void* window;
} OrvHookWindow;

/* One hot key combination: modifier bits above and an X keysym. */
typedef struct OrvHookKey {
  unsigned int modifiers;
  unsigned long keysym;
  const char* name; /* shown to the user when another program holds it */
} OrvHookKey;

/* Told once per combination when another program already holds it. */
typedef void (*OrvHookGrabFailedFn)(void* context, const char* name);

/* The five functions. OrvHookInitKey answers 0 when the hook cannot be
 * installed (no X connection attached). A later init with another window
 * replaces the earlier one; the in-use flags outlive Term/Init. */
ORVHOOK_API unsigned short OrvHookInitKey(const OrvHookWindow* window);
ORVHOOK_API void OrvHookTermKey(void);
ORVHOOK_API void OrvHookInitMouse(const OrvHookWindow* window);
ORVHOOK_API void OrvHookTermMouse(void);
ORVHOOK_API void OrvHookSetKeys(const unsigned char* inUse /* ORVHOOK_SLOTS bytes */);

/* Shares the program's X connection (an xcb_connection_t*) and its root
 * window. Returns 0 on a null connection. */
ORVHOOK_API int OrvHookAttach(void* xcbConnection, unsigned int rootWindow);
/* Drops every grab and forgets the connection. */
ORVHOOK_API void OrvHookDetach(void);
/* The combination of each slot, in slot order; count at most ORVHOOK_SLOTS. */
ORVHOOK_API void OrvHookDefineKeys(const OrvHookKey* keys, int count);
ORVHOOK_API void OrvHookOnGrabFailed(OrvHookGrabFailedFn fn, void* context);
/* Gives the library one event of the shared connection (an
 * xcb_generic_event_t*). Returns 1 when the event was the library's own and
 * should go no further. */
ORVHOOK_API int OrvHookFeedEvent(const void* xcbEvent);
/* Runs the wait for the keys to be let go. Returns the milliseconds after
 * which it wants to be called again, or -1 when nothing waits. */
ORVHOOK_API int OrvHookPoll(void);
/* How long a hot key waits for the keys to be let go before it is dropped. */
ORVHOOK_API void OrvHookSetReleaseTimeout(int milliseconds);
/* Drops a press that waits for its keys to be let go. */
ORVHOOK_API void OrvHookDiscardPending(void);
/* Told, in words, what became of each press (taken, passed on, ignored,
 * dropped and why): a press that never reaches the program leaves a trace. */
typedef void (*OrvHookNoteFn)(void* context, const char* text);
ORVHOOK_API void OrvHookOnNote(OrvHookNoteFn fn, void* context);

#ifdef __cplusplus
}
#endif

#endif
