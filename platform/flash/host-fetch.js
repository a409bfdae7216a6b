// Runs before the engine's script: Qt 6.4 refuses fetch() on the program's scheme, and Ruffle fetches its
// .wasm, the font and the movies.
(() => {
  const nativeFetch = window.fetch.bind(window);
  window.fetch = function (input, init) {
    const href = typeof input === "string" ? input : (input instanceof URL ? input.href : input.url);
    const url = new URL(href, document.baseURI);
    if (url.protocol !== "quorvane:") {
      // An address a movie makes itself (data:).
      if (window.qvOtherLoad)
        window.qvOtherLoad();
      return nativeFetch(input, init);
    }
    // The program folder's files count against what the player may hold (host-page.js keeps the count).
    const meter = url.pathname.startsWith("/files/") && window.qvFileMeter ? window.qvFileMeter(url.href) : null;
    return new Promise((resolve, reject) => {
      const xhr = new XMLHttpRequest();
      xhr.open("GET", url.href);
      xhr.responseType = "arraybuffer";
      const refuse = () => {
        meter.refused();
        reject(new TypeError("Failed to fetch " + url.href));
      };
      if (meter) {
        xhr.onprogress = event => {
          if (event.loaded > meter.room())
            xhr.abort();
        };
        xhr.onabort = refuse;
      }
      xhr.onload = () => {
        if (xhr.status && xhr.status !== 200) {
          reject(new TypeError("Failed to fetch " + url.href));
          return;
        }
        if (meter && (xhr.getResponseHeader("Content-Type") === window.qvLimits.overBoundType ||
                      !meter.take(xhr.response))) {
          refuse();
          return;
        }
        const type = url.pathname.endsWith(".wasm") ? "application/wasm"
                   : (xhr.getResponseHeader("Content-Type") || "application/octet-stream");
        const response = new Response(xhr.response, {status: 200, headers: {"Content-Type": type}});
        // The engine takes a movie's address, and with it the movie's sandbox, from the response.
        Object.defineProperty(response, "url", {value: url.href});
        resolve(response);
      };
      xhr.onerror = () => reject(new TypeError("Failed to fetch " + url.href));
      xhr.send();
    });
  };
})();
