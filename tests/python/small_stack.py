"""The helper that the hostile-input tests' child interpreters use to call into the module on a
thread with a small stack, the way a Python host may run it (the child imports threading)."""

IN_THREAD = """
def in_thread(call, stack_size):
    threading.stack_size(stack_size)
    box = []
    thread = threading.Thread(target=lambda: box.append(call()))
    thread.start()
    thread.join()
    threading.stack_size(0)
    return box[0]
"""
