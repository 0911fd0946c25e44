/* What the X server sees of a program, for bench/program_bench.sh.
 *
 *   xprobe launch NAME PROGRAM [ARGS...]
 *       starts PROGRAM and waits until a window titled NAME is mapped and
 *       drawn into; prints "PID MAPPED WINDOW DRAWN", the milliseconds from
 *       exec to the map and to the first drawing, and leaves it running.
 *   xprobe damage WINDOW SECONDS
 *       counts what is drawn into WINDOW for SECONDS; prints "PIXELS UPDATES",
 *       the area of every drawn rectangle added up, and how many there were.
 *   xprobe pauses WINDOW SECONDS X Y WIDTH HEIGHT
 *       watches the rectangle of WINDOW given for SECONDS, until stdin
 *       closes (or SECONDS is 0 and stdin closes); prints "UPDATES LONGEST
 *       OVER50 OVER100": how often something was drawn into it, the longest
 *       time in ms with nothing drawn there (from the start to the end), and
 *       how many such stills were longer than 50 and 100 ms.
 */
#define _GNU_SOURCE
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int title_is(xcb_connection_t* c, xcb_window_t window, const char* name)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), NULL);
    int same = 0;
    if (reply) {
        int length = xcb_get_property_value_length(reply);
        same = length == (int)strlen(name) && memcmp(xcb_get_property_value(reply), name, (size_t)length) == 0;
        free(reply);
    }
    return same;
}

static const xcb_query_extension_reply_t* damage_extension(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_damage_id);
    if (!extension || !extension->present) {
        fprintf(stderr, "no DAMAGE extension\n");
        return NULL;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
    return extension;
}

static int launch(xcb_connection_t* c, xcb_screen_t* screen, const char* name, char** argv)
{
    const xcb_query_extension_reply_t* extension = damage_extension(c);
    if (!extension)
        return 1;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    double start = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        perror("exec");
        _exit(127);
    }
    /* Every new top-level window is watched for drawing from its creation
       on: its title comes later, and its first picture may come right after
       the map. */
    xcb_window_t window = XCB_NONE;
    double mapped = 0;
    xcb_generic_event_t* event;
    while ((event = xcb_wait_for_event(c))) {
        int type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            xcb_damage_create(
                c, xcb_generate_id(c), ((xcb_create_notify_event_t*)event)->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(c);
        } else if (type == XCB_MAP_NOTIFY && window == XCB_NONE) {
            xcb_window_t candidate = ((xcb_map_notify_event_t*)event)->window;
            if (title_is(c, candidate, name)) {
                mapped = now_ms() - start;
                window = candidate;
            }
        } else if (type == extension->first_event + XCB_DAMAGE_NOTIFY && window != XCB_NONE
            && ((xcb_damage_notify_event_t*)event)->drawable == window) {
            printf("%d %.1f %u %.1f\n", (int)pid, mapped, window, now_ms() - start);
            free(event);
            return 0;
        }
        free(event);
    }
    return 1;
}

/* A DAMAGE handle on window that reports every rectangle drawn into it. */
static xcb_damage_damage_t watch_damage(xcb_connection_t* c, xcb_window_t window)
{
    xcb_damage_damage_t handle = xcb_generate_id(c);
    xcb_damage_create(c, handle, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(c);
    return handle;
}

static int damage(xcb_connection_t* c, xcb_window_t window, double seconds)
{
    const xcb_query_extension_reply_t* extension = damage_extension(c);
    if (!extension)
        return 1;
    xcb_damage_damage_t handle = watch_damage(c, window);

    unsigned long long pixels = 0, updates = 0;
    double end = now_ms() + seconds * 1000;
    struct pollfd fd = { xcb_get_file_descriptor(c), POLLIN, 0 };
    while (now_ms() < end) {
        poll(&fd, 1, 50);
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(c))) {
            if ((event->response_type & 0x7f) == extension->first_event + XCB_DAMAGE_NOTIFY) {
                xcb_damage_notify_event_t* notify = (xcb_damage_notify_event_t*)event;
                pixels += (unsigned long long)notify->area.width * notify->area.height;
                ++updates;
            }
            free(event);
        }
    }
    xcb_damage_destroy(c, handle);
    xcb_flush(c);
    printf("%llu %llu\n", pixels, updates);
    return 0;
}

static int pauses(xcb_connection_t* c, xcb_window_t window, double seconds, int x, int y, int width, int height)
{
    const xcb_query_extension_reply_t* extension = damage_extension(c);
    if (!extension)
        return 1;
    xcb_damage_damage_t handle = watch_damage(c, window);

    unsigned long long updates = 0, over50 = 0, over100 = 0;
    double longest = 0;
    const double start = now_ms();
    double last = start;
    const double end = seconds > 0 ? start + seconds * 1000 : 0;
    struct pollfd fds[2] = { { xcb_get_file_descriptor(c), POLLIN, 0 }, { 0, POLLIN, 0 } };
    for (;;) {
        if (end > 0 && now_ms() >= end)
            break;
        poll(fds, 2, 20);
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[64];
            if (read(0, buffer, sizeof buffer) <= 0)
                break;
        }
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(c))) {
            if ((event->response_type & 0x7f) == extension->first_event + XCB_DAMAGE_NOTIFY) {
                xcb_damage_notify_event_t* notify = (xcb_damage_notify_event_t*)event;
                const xcb_rectangle_t* area = &notify->area;
                if (area->x < x + width && area->x + area->width > x && area->y < y + height
                    && area->y + area->height > y) {
                    const double at = now_ms();
                    const double still = at - last;
                    longest = still > longest ? still : longest;
                    over50 += still > 50;
                    over100 += still > 100;
                    last = at;
                    ++updates;
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(c))
            return 1;
    }
    const double still = now_ms() - last;
    longest = still > longest ? still : longest;
    over50 += still > 50;
    over100 += still > 100;
    xcb_damage_destroy(c, handle);
    xcb_flush(c);
    printf("%llu %.1f %llu %llu\n", updates, longest, over50, over100);
    return 0;
}

int main(int argc, char** argv)
{
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (argc >= 4 && strcmp(argv[1], "launch") == 0)
        return launch(c, screen, argv[2], argv + 3);
    if (argc == 4 && strcmp(argv[1], "damage") == 0)
        return damage(c, (xcb_window_t)strtoul(argv[2], NULL, 0), atof(argv[3]));
    if (argc == 8 && strcmp(argv[1], "pauses") == 0)
        return pauses(c, (xcb_window_t)strtoul(argv[2], NULL, 0), atof(argv[3]), atoi(argv[4]), atoi(argv[5]),
            atoi(argv[6]), atoi(argv[7]));
    fprintf(stderr,
        "usage: xprobe launch NAME PROGRAM [ARGS...] | xprobe damage WINDOW SECONDS"
        " | xprobe pauses WINDOW SECONDS X Y WIDTH HEIGHT\n");
    return 2;
}
