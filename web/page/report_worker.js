'use strict';
// The check runs here, off the page's thread: however long a list, typing is never held up.
// Each message holds the lists of one moment; the answer is the check's report, as JSON.
const checking = createLvltextModule();
// A message asking `only` for the room's figures gets them alone, with the count of changes
// (`at`) they are of.
onmessage = async (event) => {
  const { episode, entries, names, only, at } = event.data;
  const lvltext = await checking;
  if (only === 'room') postMessage({ room: lvltext.room(episode, entries, names), at });
  else postMessage({ report: lvltext.report(episode, entries, names) });
};
