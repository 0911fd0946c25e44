/* Every press and release of a mouse button, as the X server stamped it,
 * for the tests that hold a recorded time against its press and for
 * bench/press_bench.sh: XInput2 raw button events on the root window,
 * which reach this client whoever else takes the pointer.
 *
 *   xpresses
 *       prints "press TIME" or "release TIME" for each, TIME in the
 *       server's milliseconds, one line as it happens, until killed.
 */
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    xcb_input_xi_query_version_reply_t* version
        = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), NULL);
    if (!extension || !extension->present || !version || version->major_version < 2) {
        fprintf(stderr, "no XInput 2 extension\n");
        return 1;
    }
    free(version);

    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } select = {
        { XCB_INPUT_DEVICE_ALL_MASTER, 1 },
        XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE,
    };
    xcb_void_cookie_t selected = xcb_input_xi_select_events_checked(c, screen->root, 1, &select.head);
    xcb_generic_error_t* error = xcb_request_check(c, selected);
    if (error) {
        fprintf(stderr, "cannot select raw button events\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    xcb_generic_event_t* event;
    while ((event = xcb_wait_for_event(c))) {
        xcb_ge_generic_event_t* generic = (xcb_ge_generic_event_t*)event;
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC && generic->extension == extension->major_opcode) {
            xcb_input_raw_button_press_event_t* raw = (xcb_input_raw_button_press_event_t*)event;
            if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS)
                printf("press %u\n", (unsigned)raw->time);
            else if (generic->event_type == XCB_INPUT_RAW_BUTTON_RELEASE)
                printf("release %u\n", (unsigned)raw->time);
            fflush(stdout);
        }
        free(event);
    }
    return 0;
}
