# Puts the worker script (the core and web/worker.js before it) into one
# function, vvWorkerMain: the page loads it with a plain <script> tag, which
# file:// allows, and starts the function's own text as a worker from a Blob
# URL, which file:// allows too where a worker script file is refused.
file(READ ${IN} body)
file(WRITE ${OUT} "// The page's worker: started by page.js from this function's text.\n"
                  "function vvWorkerMain() {\n${body}\n}\n")
