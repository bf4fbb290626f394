"""The main window as it must come out of creation, for the window tests:
the controls in creation order, their fonts and the preset list come from
the program's own layout table (product.py); what the tests add is the
platform's constants and the colours a user must see, light on black."""

import product

WS_CHILD = 0x40000000
WS_VISIBLE = 0x10000000
WS_BORDER = 0x00800000
WS_CAPTION = 0x00C00000
WS_SYSMENU = 0x00080000
WS_THICKFRAME = 0x00040000
WS_MINIMIZEBOX = 0x00020000
WS_MAXIMIZEBOX = 0x00010000
WS_TABSTOP = 0x00010000
WS_EX_WINDOWEDGE = 0x00000100
SS_CENTER = 0x0001
SS_RIGHT = 0x0002
SS_NOTIFY = 0x0100
SS_CENTERIMAGE = 0x0200
ES_READONLY = 0x0800
CBS_DROPDOWNLIST = 0x0003
DEFAULT_CHARSET = 1

BLACK, WHITE, RED, YELLOW = (0, 0, 0), (255, 255, 255), (255, 0, 0), (255, 255, 0)

# The text colour a user sees on black: the title and the link in red, the
# progress in yellow, every other label and field white; None for the push
# buttons and the list, which keep the platform's own.
_COLOURS = {"title": RED, "progress": YELLOW, "link": RED}
_PLATFORM_COLOURED = ("BUTTON", "COMBOBOX")


def __getattr__(name):
    """The program's own values, read when first asked for."""
    window = product.tables()["window"]
    values = {
        "MAIN_STYLE": window["style"],
        "MAIN_SIZE": tuple(window["size"]),
        "FACE": window["face"],
        "FONTS": {k: (h, w, bool(i)) for k, (h, w, i) in product.tables()["fonts"].items()},
        "CONTROLS": product.tables()["controls"],
        "PRESETS": [p["label"] for p in product.tables()["presets"]],
        "PRESET_SHIFTS": [p["shift"] for p in product.tables()["presets"]],
    }
    if name not in values:
        raise AttributeError(name)
    return values[name]


def controls():
    """The controls in creation order: name, cls, text, style, x, y, w, h,
    id, font, and colour (as above)."""
    out = []
    for row in product.tables()["controls"]:
        c = dict(row)
        if c["cls"] == "COMBOBOX":
            # The list shows its first row from creation on.
            c["text"] = product.tables()["presets"][0]["label"]
        c["colour"] = None if c["cls"] in _PLATFORM_COLOURED else _COLOURS.get(c["name"], WHITE)
        out.append(c)
    return out


def is_writable_edit(c):
    return c["cls"] == "EDIT" and not c["style"] & ES_READONLY
