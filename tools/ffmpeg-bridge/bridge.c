/* Winelib stand-in for ffmpeg.exe: runs the host's Linux ffmpeg with the
 * same arguments, so a Windows program under Wine gets a real process
 * handle and the converter's exit code. */
#define _GNU_SOURCE /* posix_spawn_file_actions_addchdir_np */
/* windows.h must come before shellapi.h */
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

/* Exit code when the Linux ffmpeg cannot be started at all. */
#define BRIDGE_START_FAILED 127

static char *to_utf8(const WCHAR *w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, NULL, 0, NULL, NULL);
  char *s = malloc(n > 0 ? (size_t)n : 1);
  if (!s) return NULL;
  if (n <= 0) {
    s[0] = 0;
    return s;
  }
  WideCharToMultiByte(CP_UTF8, 0, w, -1, s, n, NULL, NULL);
  return s;
}

static int is_letter(WCHAR c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/* Drive paths ("C:..."), rooted or UNC paths ("\..."), and relative paths
 * with a backslash are Windows paths. A leading '/' is taken as a Linux
 * path already, and plain names without a colon stay as they are (the
 * child runs in the Linux form of the current directory), so that lavfi
 * sources such as "sine=frequency=440" pass untouched. */
static int looks_windows_path(const WCHAR *a) {
  if (is_letter(a[0]) && a[1] == ':') return 1;
  if (a[0] == '\\') return 1;
  if (a[0] == '/') return 0;
  for (const WCHAR *p = a; *p; ++p) {
    if (*p == ':') return 0;
  }
  for (const WCHAR *p = a; *p; ++p) {
    if (*p == '\\') return 1;
  }
  return 0;
}

static char *take_unix_name(const WCHAR *w) {
  char *u = wine_get_unix_file_name(w);
  if (!u) return NULL;
  char *copy = strdup(u);
  HeapFree(GetProcessHeap(), 0, u);
  return copy;
}

/* Wine converts only names whose folders exist; for the others convert the
 * longest existing part and append the rest, so ffmpeg reports the missing
 * folder itself instead of seeing a Windows name. */
static char *unix_name(const WCHAR *w) {
  char *u = take_unix_name(w);
  if (u) return u;
  size_t len = 0, sep = 0;
  int have_sep = 0;
  for (; w[len]; ++len) {
    if ((w[len] == '\\' || w[len] == '/') && w[len + 1]) {
      sep = len;
      have_sep = 1;
    }
  }
  if (!have_sep || sep == 0) return NULL;
  /* Keep the separator of a drive root ("C:\"). */
  size_t keep = (sep == 2 && w[1] == ':') ? 3 : sep;
  WCHAR *head = malloc((keep + 1) * sizeof(WCHAR));
  if (!head) return NULL;
  memcpy(head, w, keep * sizeof(WCHAR));
  head[keep] = 0;
  char *dir = unix_name(head);
  free(head);
  char *name = to_utf8(w + sep + 1);
  char *out = NULL;
  if (dir && name) {
    size_t dl = strlen(dir);
    out = malloc(dl + strlen(name) + 2);
    if (out) {
      strcpy(out, dir);
      if (dl == 0 || dir[dl - 1] != '/') strcat(out, "/");
      strcat(out, name);
    }
  }
  free(dir);
  free(name);
  return out;
}

static int is_file_prefix(const WCHAR *a) {
  return a[0] == 'f' && a[1] == 'i' && a[2] == 'l' && a[3] == 'e' && a[4] == ':';
}

/* "file:" before a Windows path stays before its Linux form, so ffmpeg
 * still reads it as a plain file. */
static char *path_arg(const WCHAR *a) {
  const WCHAR *path = is_file_prefix(a) ? a + 5 : a;
  if (looks_windows_path(path)) {
    char *u = unix_name(path);
    if (u && path != a) {
      char *prefixed = malloc(strlen(u) + 6);
      if (prefixed) {
        strcpy(prefixed, "file:");
        strcat(prefixed, u);
      }
      free(u);
      return prefixed;
    }
    if (u) return u;
  }
  return to_utf8(a);
}

static int is_dash_i(const WCHAR *a) { return a[0] == '-' && a[1] == 'i' && a[2] == 0; }

static char *real_ffmpeg(void) {
  WCHAR buf[4096];
  DWORD n = GetEnvironmentVariableW(u"QB_REAL_FFMPEG", buf, ARRAYSIZE(buf));
  if (n > 0 && n < ARRAYSIZE(buf)) return to_utf8(buf);
  const char *e = getenv("QB_REAL_FFMPEG");
  return strdup(e && *e ? e : "ffmpeg");
}

/* The Linux directory matching the Windows current directory, so relative
 * names mean the same to ffmpeg as to the caller. */
static char *unix_cwd(void) {
  WCHAR buf[MAX_PATH * 4];
  DWORD n = GetCurrentDirectoryW(ARRAYSIZE(buf), buf);
  if (n == 0 || n >= ARRAYSIZE(buf)) return NULL;
  return take_unix_name(buf);
}

/* The Windows standard error of this process, when its caller gave one
 * (a pipe, a file): Linux ffmpeg cannot write to it directly. */
static HANDLE caller_stderr(void) {
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  if (!h || h == INVALID_HANDLE_VALUE) return NULL;
  DWORD type = GetFileType(h);
  return (type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK) ? h : NULL;
}

/* Copies what ffmpeg writes to the caller until ffmpeg closes its end. */
static void forward(int from, HANDLE to) {
  char chunk[4096];
  for (;;) {
    ssize_t n = read(from, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    DWORD written = 0;
    WriteFile(to, chunk, (DWORD)n, &written, NULL);
  }
}

int wmain(int unused_argc, WCHAR **unused_argv) {
  (void)unused_argc;
  (void)unused_argv;
  int argc = 0;
  WCHAR **wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!wargv || argc < 1) {
    fprintf(stderr, "ffmpeg-bridge: cannot read the command line\n");
    return BRIDGE_START_FAILED;
  }

  /* ffmpeg, -nostdin, the arguments, NULL */
  char **args = calloc((size_t)argc + 2, sizeof(char *));
  if (!args) return BRIDGE_START_FAILED;
  int k = 0;
  args[k++] = real_ffmpeg();
  /* A hidden converter has no one to answer its questions. */
  args[k++] = strdup("-nostdin");
  for (int i = 1; i < argc; ++i) {
    int is_path = (i == argc - 1) || (i > 1 && is_dash_i(wargv[i - 1]));
    args[k++] = is_path ? path_arg(wargv[i]) : to_utf8(wargv[i]);
  }
  args[k] = NULL;
  for (int i = 0; i < k; ++i) {
    if (!args[i]) return BRIDGE_START_FAILED;
  }
  LocalFree(wargv);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  char *cwd = unix_cwd();
  if (cwd) posix_spawn_file_actions_addchdir_np(&fa, cwd);
  HANDLE to = caller_stderr();
  int pipe_fds[2] = {-1, -1};
  if (to && pipe(pipe_fds) == 0) {
    posix_spawn_file_actions_adddup2(&fa, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, pipe_fds[1], 2);
    posix_spawn_file_actions_addclose(&fa, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&fa, pipe_fds[1]);
  }

  /* Wine's own signal handling must not leak into ffmpeg. */
  posix_spawnattr_t at;
  posix_spawnattr_init(&at);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&at, &none);
  posix_spawnattr_setsigdefault(&at, &all);
  posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid;
  int err = posix_spawnp(&pid, args[0], &fa, &at, args, environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&at);
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  if (err != 0) {
    fprintf(stderr, "ffmpeg-bridge: cannot start %s: %s\n", args[0], strerror(err));
    return BRIDGE_START_FAILED;
  }
  if (pipe_fds[0] >= 0) {
    forward(pipe_fds[0], to);
    close(pipe_fds[0]);
  }

  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    fprintf(stderr, "ffmpeg-bridge: waitpid: %s\n", strerror(errno));
    return BRIDGE_START_FAILED;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}
