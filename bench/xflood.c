/* Presses of the left mouse button sent through XTEST as a load test would
 * send them, for bench/flood_bench.sh: the pointer put on X Y of the root
 * window, then press and release pairs at RATE a second for SECONDS (RATE 0:
 * as fast as the server takes them), each pair flushed as it goes.
 *
 *   xflood X Y RATE SECONDS
 *       prints the number of presses sent once done.
 */
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(void)
{
    struct timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    return (double)at.tv_sec + (double)at.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: xflood X Y RATE SECONDS\n");
        return 2;
    }
    const int move = strcmp(argv[1], "-") != 0;
    const int x = atoi(argv[1]);
    const int y = atoi(argv[2]);
    const double rate = atof(argv[3]);
    const double seconds = atof(argv[4]);
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_test_id);
    if (!extension || !extension->present) {
        fprintf(stderr, "no XTEST extension\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (move)
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, (int16_t)x, (int16_t)y, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));

    const double start = now();
    long sent = 0;
    for (;;) {
        const double elapsed = now() - start;
        if (elapsed >= seconds)
            break;
        if (rate > 0 && sent >= elapsed * rate) {
            const double wait = (double)(sent + 1) / rate - elapsed;
            struct timespec pause = { (time_t)wait, (long)((wait - (double)(time_t)wait) * 1e9) };
            nanosleep(&pause, NULL);
            continue;
        }
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        ++sent;
        /* As fast as the server takes them: a round trip now and then keeps
         * the requests from piling up in the connection. */
        if (rate > 0 || sent % 64 == 0)
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
        else
            xcb_flush(c);
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    printf("%ld\n", sent);
    xcb_disconnect(c);
    return 0;
}
