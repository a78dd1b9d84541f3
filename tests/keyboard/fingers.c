// fingers: one finger on KWin's screen, through KWin's fake input (org_kde_kwin_fake_input), as a
// touch screen would put it there. Arguments, in order: d X Y (down), m X Y (move), u (up), s MS (wait).
#include "fake-input-client-protocol.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wayland-client.h>

// Turns the command line into touch events sent to the compositor through a Wayland global. The
// first roundtrip in main delivers the registry callbacks, which fill this pointer; main then
// authenticates and walks the arguments one command at a time. The pointer stays null if the
// compositor does not offer the interface, and main stops there.
static struct org_kde_kwin_fake_input* fake;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        // Binds the lower of the offered version and 4, since asking for more than the compositor
        // offers is a protocol error.
        fake =
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, version < 4 ? version : 4);
    }
}
static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}
static const struct wl_registry_listener listener = {global, global_remove};

int main(int argc, char** argv) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, NULL);
    wl_display_roundtrip(display);
    if (!fake) {
        fprintf(stderr, "no fake input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake, "fingers", "the trainer's tests");
    wl_display_roundtrip(display);
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "d") && i + 2 < argc) {
            org_kde_kwin_fake_input_touch_down(fake, 0, wl_fixed_from_int(atoi(argv[i + 1])),
                                               wl_fixed_from_int(atoi(argv[i + 2])));
            org_kde_kwin_fake_input_touch_frame(fake);
            // Steps over the two coordinates; the loop's own increment steps over the letter. For
            // "d 100 200 u" i goes from 1 to 3, then to 4, the "u".
            i += 2;
        } else if (!strcmp(argv[i], "m") && i + 2 < argc) {
            org_kde_kwin_fake_input_touch_motion(fake, 0, wl_fixed_from_int(atoi(argv[i + 1])),
                                                 wl_fixed_from_int(atoi(argv[i + 2])));
            org_kde_kwin_fake_input_touch_frame(fake);
            i += 2;
        } else if (!strcmp(argv[i], "u")) {
            org_kde_kwin_fake_input_touch_up(fake, 0);
            org_kde_kwin_fake_input_touch_frame(fake);
        } else if (!strcmp(argv[i], "s") && i + 1 < argc) {
            wl_display_flush(display);
            const long ms = strtol(argv[i + 1], NULL, 10);
            // A negative time or text that is no number, which strtol reads as 0, gives no pause.
            usleep(ms > 0 ? (useconds_t)(ms * 1000) : 0);
            i += 1;
        }
        // Waits until the compositor has handled this command's requests before the next one goes
        // out.
        wl_display_roundtrip(display);
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
