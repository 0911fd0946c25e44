/* A pointer for KWin, through its fake input (the interface its remote
 * and test tools use): it moves and presses the pointer as its input lines
 * say. KWin stamps these events itself, with a clock of its own. For every
 * line it prints when it sent it, in microseconds of CLOCK_MONOTONIC, once
 * the compositor has it.
 *   wlfakeinput        then lines of: move X Y | down | up | rightdown | rightup
 *                      | key down|up|enter (pressed and released)
 */
#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input* fake_input;
static uint32_t fake_input_version;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    (void)data;
    /* Absolute motion came with version 3, keys with 4. */
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 3) {
        fake_input_version = version < 4 ? version : 4;
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, fake_input_version);
    }
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = { global, global_remove };

static int key_code(const char* name)
{
    if (strncmp(name, "down", 4) == 0)
        return KEY_DOWN;
    if (strncmp(name, "enter", 5) == 0)
        return KEY_ENTER;
    return -1;
}

static long long now_us(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

int main(void)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wlfakeinput: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "wlfakeinput: the compositor offers no fake input of version 3\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "Zeitquell tests", "presses the program's buttons");
    wl_display_roundtrip(display);
    printf("ready\n");
    fflush(stdout);

    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        const long long sent = now_us();
        unsigned x = 0, y = 0;
        char key[16];
        if (sscanf(line, "key %15s", key) == 1) {
            const int code = key_code(key);
            if (code < 0 || fake_input_version < 4) {
                fprintf(stderr, "wlfakeinput: cannot press the key %s\n", key);
                return 1;
            }
            org_kde_kwin_fake_input_keyboard_key(fake_input, (uint32_t)code, WL_KEYBOARD_KEY_STATE_PRESSED);
            org_kde_kwin_fake_input_keyboard_key(fake_input, (uint32_t)code, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (sscanf(line, "move %u %u", &x, &y) == 2)
            org_kde_kwin_fake_input_pointer_motion_absolute(
                fake_input, wl_fixed_from_int((int)x), wl_fixed_from_int((int)y));
        else if (strncmp(line, "down", 4) == 0)
            org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        else if (strncmp(line, "up", 2) == 0)
            org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        else if (strncmp(line, "rightdown", 9) == 0)
            org_kde_kwin_fake_input_button(fake_input, BTN_RIGHT, WL_POINTER_BUTTON_STATE_PRESSED);
        else if (strncmp(line, "rightup", 7) == 0)
            org_kde_kwin_fake_input_button(fake_input, BTN_RIGHT, WL_POINTER_BUTTON_STATE_RELEASED);
        else
            continue;
        wl_display_roundtrip(display);
        printf("%lld\n", sent);
        fflush(stdout);
    }
    /* Only the proxy: the interface's own destroy request is newer than some KWins. */
    wl_proxy_destroy((struct wl_proxy*)fake_input);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
