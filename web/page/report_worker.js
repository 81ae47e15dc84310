'use strict';
// The check runs here, off the page's thread: however long a list, typing is never held up.
// Each message holds the lists of one moment; the answer is the check's report, as JSON.
const checking = createLvltextModule();
onmessage = async (event) => {
  const { episode, entries, names } = event.data;
  const lvltext = await checking;
  postMessage({ report: lvltext.report(episode, entries, names) });
};
