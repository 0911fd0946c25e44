/* Stands in for a window manager that says frames it does not draw: it
 * claims to answer _NET_REQUEST_FRAME_EXTENTS, and sets _NET_FRAME_EXTENTS
 * to the given sides on every window that asks and on every window that is
 * mapped. Any X client may set that property on any window; the program
 * must not take an absurd frame at its word.
 *
 *   fake_frames LEFT RIGHT TOP BOTTOM
 *       prints "ready" once it listens, then runs until killed.
 */
#include <xcb/xcb.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return a;
}

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: fake_frames LEFT RIGHT TOP BOTTOM\n");
        return 2;
    }
    uint32_t sides[4];
    for (int i = 0; i < 4; ++i)
        sides[i] = (uint32_t)strtoul(argv[i + 1], NULL, 0);

    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "fake_frames: cannot reach the X server\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    const xcb_atom_t supported[] = { request, extents };
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 2, supported);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    printf("ready\n");
    fflush(stdout);

    xcb_generic_event_t* event;
    while ((event = xcb_wait_for_event(c))) {
        xcb_window_t window = XCB_WINDOW_NONE;
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            const xcb_client_message_event_t* message = (const xcb_client_message_event_t*)event;
            if (message->type == request)
                window = message->window;
        } else if (type == XCB_MAP_NOTIFY) {
            window = ((const xcb_map_notify_event_t*)event)->window;
        }
        if (window != XCB_WINDOW_NONE) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, extents, XCB_ATOM_CARDINAL, 32, 4, sides);
            xcb_flush(c);
        }
        free(event);
    }
    return 0;
}
