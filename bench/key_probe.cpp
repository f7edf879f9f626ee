// Times a picture viewer from outside: starts it, presses keys through XTest and reads the screen
// back (XShmGetImage of the root window) until it changes and settles.
//
//   bench_key_probe [--key NAME] [--steps N] [--pause-ms P] [--burst K] [--burst-ms B]
//                   [--settle-ms S] [--timeout-ms T] [--min-rows R] [--trace] -- PROGRAM ARGS...
//
// Start-up: from fork to the last change of the screen before it stays still for 300 ms.
// Steps: N presses of NAME (default Right). With P > 0 a key goes every P ms (later when its
// picture took longer) and the step's figure is its last screen change before the next key (a late
// second paint counts). With P = 0 the keys
// go back to back: the next key follows once the screen has stayed still for S ms (default 60)
// after its first change. A step that changes nothing within T ms (default 5000) is a miss.
// Burst: K more keys B ms apart (default 100, 10 keys a second); the figure is the time from the
// last key to the screen's last change.
// The screen is read every row of four, all columns; each read takes about a millisecond. A change
// counts when the rows it touched span at least R (default 64): a new picture, not a caption or
// status text, a blinking text caret or a progress bar on their own.
// Prints "key value" lines; the program is ended with SIGTERM (SIGKILL after a second). --trace
// writes every change of the screen to stderr: its time from the last key, the rows it touched and
// what the program spent since the key (time on a CPU and waiting for one, summed over its threads
// from /proc/PID/task/*/schedstat; minor page faults), and the same once each step is over.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void SleepMs(double ms) {
    if (ms <= 0) return;
    struct timespec t = {(time_t)(ms / 1e3), (long)((ms - (time_t)(ms / 1e3) * 1e3) * 1e6)};
    nanosleep(&t, NULL);
}

typedef struct {
    Display* display;
    Window root;
    XImage* image;
    XShmSegmentInfo shm;
    uint64_t* rows;  // each read row's hash at the last read, to tell which rows changed
    int minRows;     // changes spanning fewer rows than this are not counted
    bool trace;
    double traceStart;
    pid_t child;
    double cpuAtKey, waitAtKey;  // the program's costs when the last key went
    long faultsAtKey;
} Screen_;

static bool ProcessCost(pid_t pid, double* cpuMs, double* waitMs, long* faults);

// Reads the screen; true when it changed since the last read over at least `minRows` rows (from the
// first changed row to the last).
static bool ReadScreen(Screen_* s) {
    XShmGetImage(s->display, s->root, s->image, 0, 0, AllPlanes);
    int top = -1, bottom = -1;
    for (int y = 0; y < s->image->height; y += 4) {
        const uint64_t* row = (const uint64_t*)(s->image->data + (size_t)y * s->image->bytes_per_line);
        const int words = s->image->width / 2;
        uint64_t rowHash = 1469598103934665603ull;
        for (int x = 0; x < words; ++x) rowHash = (rowHash ^ row[x]) * 1099511628211ull;
        if (s->rows[y / 4] != rowHash) {
            if (top < 0) top = y;
            bottom = y;
        }
        s->rows[y / 4] = rowHash;
    }
    if (top < 0) return false;
    const bool counted = bottom - top + 4 >= s->minRows;
    if (s->trace) {
        const double at = NowMs() - s->traceStart;
        double cpu = 0, wait = 0;
        long faults = 0;
        const char* note = counted ? "" : ", not counted";
        if (s->child > 0 && ProcessCost(s->child, &cpu, &wait, &faults))
            fprintf(stderr,
                    "  change %.1f ms: rows %d-%d%s (since the key: on a CPU %.1f ms, waiting %.1f ms, %ld faults)\n",
                    at, top, bottom, note, cpu - s->cpuAtKey, wait - s->waitAtKey, faults - s->faultsAtKey);
        else
            fprintf(stderr, "  change %.1f ms: rows %d-%d%s\n", at, top, bottom, note);
    }
    return counted;
}

typedef struct {
    double first;  // ms from the start to the first change, < 0 when none
    double last;   // ms from the start to the last change
} Change;

// Polls from `start` until `until` (absolute ms) or, when `settle` > 0, until the screen has stayed
// still for `settle` ms after a change; with `atLeast` > 0 it goes on past `until` (up to `atLeast`)
// while nothing changed.
static Change Watch(Screen_* s, double start, double until, double settle, double atLeast = 0,
                    bool stillFromStart = false) {
    Change c = {-1, -1};
    for (;;) {
        const bool changed = ReadScreen(s);
        const double now = NowMs();
        if (changed) {
            if (c.first < 0) c.first = now - start;
            c.last = now - start;
        }
        if (now >= until && (c.first >= 0 || now >= atLeast)) break;
        // Still for `settle` ms after a change, or (when asked to) from the start on.
        if (settle > 0 && (c.first >= 0 || stillFromStart) && now - start - (c.first >= 0 ? c.last : 0) >= settle)
            break;
        SleepMs(0.5);
    }
    return c;
}

static void Press(Screen_* s, KeyCode code) {
    XTestFakeKeyEvent(s->display, code, True, CurrentTime);
    XTestFakeKeyEvent(s->display, code, False, CurrentTime);
    XFlush(s->display);
}

// The program's time on a CPU and waiting for one (ms, every thread, /proc/PID/task/*/schedstat)
// and its minor page faults so far (/proc/PID/stat).
static bool ProcessCost(pid_t pid, double* cpuMs, double* waitMs, long* faults) {
    char path[96];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* tasks = opendir(path);
    if (!tasks) return false;
    unsigned long long run = 0, wait = 0;
    while (const struct dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        snprintf(path, sizeof path, "/proc/%d/task/%.20s/schedstat", (int)pid, task->d_name);
        if (FILE* f = fopen(path, "r")) {
            unsigned long long r = 0, w = 0;
            if (fscanf(f, "%llu %llu", &r, &w) == 2) run += r, wait += w;
            fclose(f);
        }
    }
    closedir(tasks);
    *cpuMs = (double)run / 1e6;
    *waitMs = (double)wait / 1e6;
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return false;
    char line[1024];
    const bool read = fgets(line, sizeof line, f) != NULL;
    fclose(f);
    const char* p = read ? strrchr(line, ')') : NULL;  // the name may hold spaces
    return p && sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %ld", faults) == 1;
}

static int CompareDoubles(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

// The value at fraction q of the sorted values (nearest rank).
static double Quantile(double* values, int n, double q) {
    if (n == 0) return -1;
    qsort(values, (size_t)n, sizeof *values, CompareDoubles);
    int rank = (int)(q * n + 0.999999);
    if (rank < 1) rank = 1;
    if (rank > n) rank = n;
    return values[rank - 1];
}

static double Median(double* values, int n) {
    if (n == 0) return -1;
    qsort(values, (size_t)n, sizeof *values, CompareDoubles);
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int main(int argc, char** argv) {
    const char* keyName = "Right";
    int steps = 10, burst = 0;
    double pause = 1000, burstGap = 100, settle = 60, timeout = 5000;
    bool trace = false;
    int minRows = 64;
    int a = 1;
    for (; a < argc && strcmp(argv[a], "--") != 0; ++a) {
        if (!strcmp(argv[a], "--trace")) {
            trace = true;
            continue;
        }
        if (a + 1 >= argc) break;
        if (!strcmp(argv[a], "--key"))
            keyName = argv[++a];
        else if (!strcmp(argv[a], "--steps"))
            steps = atoi(argv[++a]);
        else if (!strcmp(argv[a], "--pause-ms"))
            pause = atof(argv[++a]);
        else if (!strcmp(argv[a], "--burst"))
            burst = atoi(argv[++a]);
        else if (!strcmp(argv[a], "--burst-ms"))
            burstGap = atof(argv[++a]);
        else if (!strcmp(argv[a], "--settle-ms"))
            settle = atof(argv[++a]);
        else if (!strcmp(argv[a], "--timeout-ms"))
            timeout = atof(argv[++a]);
        else if (!strcmp(argv[a], "--min-rows"))
            minRows = atoi(argv[++a]);
        else
            break;
    }
    if (a >= argc - 1 || strcmp(argv[a], "--") != 0) {
        fprintf(stderr, "usage: %s [options] -- PROGRAM ARGS...\n", argv[0]);
        return 2;
    }
    char** command = argv + a + 1;

    Screen_ s;
    s.trace = trace;
    s.traceStart = NowMs();
    s.child = 0;
    s.display = XOpenDisplay(NULL);
    if (!s.display) {
        fprintf(stderr, "no display\n");
        return 1;
    }
    int major, minor, event, error;
    if (!XTestQueryExtension(s.display, &event, &error, &major, &minor) || !XShmQueryExtension(s.display)) {
        fprintf(stderr, "the display lacks XTEST or MIT-SHM\n");
        return 1;
    }
    const int screen = DefaultScreen(s.display);
    s.root = RootWindow(s.display, screen);
    const int width = DisplayWidth(s.display, screen), height = DisplayHeight(s.display, screen);
    s.image = XShmCreateImage(s.display, DefaultVisual(s.display, screen), (unsigned)DefaultDepth(s.display, screen),
                              ZPixmap, NULL, &s.shm, (unsigned)width, (unsigned)height);
    s.shm.shmid = shmget(IPC_PRIVATE, (size_t)s.image->bytes_per_line * s.image->height, IPC_CREAT | 0600);
    s.shm.shmaddr = s.image->data = static_cast<char*>(shmat(s.shm.shmid, NULL, 0));
    s.shm.readOnly = False;
    XShmAttach(s.display, &s.shm);
    XSync(s.display, False);
    shmctl(s.shm.shmid, IPC_RMID, NULL);  // gone once both sides detach
    s.rows = static_cast<uint64_t*>(calloc((size_t)height / 4 + 1, sizeof *s.rows));
    s.minRows = minRows;

    const KeyCode code = XKeysymToKeycode(s.display, XStringToKeysym(keyName));
    if (!code) {
        fprintf(stderr, "unknown key %s\n", keyName);
        return 2;
    }
    // The pointer in the middle: without a window manager the window under it has the keys.
    XTestFakeMotionEvent(s.display, screen, width / 2, height / 2, CurrentTime);
    XSync(s.display, False);
    SleepMs(50);

    ReadScreen(&s);
    const double started = NowMs();
    const pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    s.child = child;
    s.cpuAtKey = s.waitAtKey = 0;
    s.faultsAtKey = 0;
    const Change start = Watch(&s, started, started + 20000, 300);
    printf("startup_first_ms %.1f\nstartup_ms %.1f\n", start.first, start.last);

    double* figures = static_cast<double*>(calloc((size_t)(steps > 0 ? steps : 1), sizeof *figures));
    int shown = 0, missed = 0;
    printf("steps_ms");
    for (int k = 0; k < steps; ++k) {
        const double t0 = NowMs();
        double cpu0 = 0, wait0 = 0;
        long faults0 = 0;
        if (trace) {
            fprintf(stderr, "key %d\n", k + 1);
            ProcessCost(child, &cpu0, &wait0, &faults0);
            s.cpuAtKey = cpu0, s.waitAtKey = wait0, s.faultsAtKey = faults0;
        }
        s.traceStart = t0;
        Press(&s, code);
        // A step slower than the pause holds the next key back until its picture is there, as a
        // person waiting to see it would.
        const Change c = pause > 0 ? Watch(&s, t0, t0 + pause, 0, t0 + timeout) : Watch(&s, t0, t0 + timeout, settle);
        double cpu1 = 0, wait1 = 0;
        long faults1 = 0;
        if (trace && ProcessCost(child, &cpu1, &wait1, &faults1))
            fprintf(stderr, "  on a CPU %.1f ms, waiting for one %.1f ms, %ld page faults\n", cpu1 - cpu0,
                    wait1 - wait0, faults1 - faults0);
        if (c.first < 0) {
            ++missed;
            printf(" miss");
        } else {
            figures[shown++] = c.last;
            printf(" %.1f", c.last);
        }
    }
    printf("\n");
    const int n = shown;
    double* copy = static_cast<double*>(calloc((size_t)(n > 0 ? n : 1), sizeof *copy));
    memcpy(copy, figures, (size_t)n * sizeof *copy);
    printf("step_median_ms %.1f\n", Median(copy, n));
    printf("step_p90_ms %.1f\n", Quantile(figures, n, 0.9));
    printf("step_max_ms %.1f\nsteps_missed %d\n", n ? figures[n - 1] : -1.0, missed);

    if (burst > 0) {
        double last = 0;
        Change c = {-1, -1};
        for (int k = 0; k < burst; ++k) {
            last = NowMs();
            s.traceStart = last;
            Press(&s, code);
            c = Watch(&s, last, last + burstGap, 0);
        }
        // From the last key on, until the screen has been still for a second; a change seen while
        // waiting out the last gap counts too.
        const Change after = Watch(&s, last, last + 20000, 1000, 0, true);
        if (after.first >= 0) c = after;
        printf("burst_lag_ms %.1f\n", c.first < 0 ? -1.0 : c.last);
    }
    fflush(stdout);

    kill(child, SIGTERM);
    for (int k = 0; k < 100 && waitpid(child, NULL, WNOHANG) == 0; ++k) SleepMs(10);
    if (waitpid(child, NULL, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, NULL, 0);
    }
    XShmDetach(s.display, &s.shm);
    shmdt(s.shm.shmaddr);
    XCloseDisplay(s.display);
    free(copy);
    free(figures);
    free(s.rows);
    return 0;
}
