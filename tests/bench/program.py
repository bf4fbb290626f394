"""What the tests know of the program's message boxes: each one's text and
title, taken from the program's own texts (product.py), with the icon a user
must see (as the driver names it); and the identifier of each control, from
the program's layout table."""

import layout
import product

T = product.tables()["texts"]

# (text, title, icon)
MSG_A = (T["kNoInputText"], T["kErrorTitle"], "exclamation")
MSG_B = (T["kNoShiftText"], T["kErrorTitle"], "exclamation")
MSG_C = (T["kSamePathsText"], T["kOverwriteTitle"], "hand")
MSG_EXISTS = (T["kOutputExistsText"], T["kOverwriteTitle"], "hand")
MSG_CANNOT_CREATE = (T["kCannotCreateOutputText"], T["kErrorTitle"], "hand")
MSG_UNWRITABLE = (T["kUnwritableOutputText"], T["kErrorTitle"], "exclamation")
MSG_E = (T["kDoneText"], T["kSuccessTitle"], "asterisk")
MSG_F = (T["kConverterErrorText"], T["kErrorTitle"], "hand")
MSG_G = (T["kNotStartedText"], T["kErrorTitle"], "hand")
# Below message F when the converter ended with 0 but its file is not right.
OUTPUT_GONE = T["kOutputGoneText"]
OUTPUT_REPLACED = T["kOutputReplacedText"]
OUTPUT_EMPTY = T["kOutputEmptyText"]
MSG_D = (T["kNoThreadText"], T["kInternalErrorTitle"], "hand")
MSG_RANGE = (T["kRangeWarningText"], T["kRangeWarningTitle"], "exclamation")

# The file dialog's filter: (description, pattern) pairs, in order.
_units = T["kFileFilter"].split("\0")
FILTERS = list(zip(_units[0:-1:2], _units[1::2]))

# The converter's DLLs are not beside it (STATUS_DLL_NOT_FOUND).
DLL_NOT_FOUND = 0xC0000135


def msg_code(code):
    """The report of a result code that has no message of its own."""
    return (product.failure_text(code), T["kErrorTitle"], "hand")


def hex_code(code):
    return "0x%08X" % code


def msg_crash(code):
    """The report of a converter that ended with a Windows fault status."""
    return (T["kCrashedStart"] + product.code_text(code) + T["kCrashedEnd"], T["kErrorTitle"],
            "hand")


MSG_MISSING_DLLS = (T["kMissingDllsStart"] + product.code_text(DLL_NOT_FOUND)
                    + T["kMissingDllsEnd"], T["kErrorTitle"], "hand")


def with_lines(message, lines):
    """A result message with the converter's last lines below its text."""
    text, title, icon = message
    return (text + "\n\n" + "\n".join(lines) if lines else text, title, icon)


def control_id(name):
    """The identifier of a control, by its name in the layout."""
    return next(c["id"] for c in layout.controls() if c["name"] == name)
