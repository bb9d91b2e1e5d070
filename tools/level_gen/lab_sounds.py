"""The level's sound between the events: the room tone under every room, the tones of the rooms
that have their own (the cold room's compressor, the generator, the draught at the exit), the
random creaks, drips and far alarms around the player, and a heartbeat under the closing speech.
docs/audio.md describes the components."""


def _emitters(prefix, count):
    return [{"name": f"{prefix}{i}", "components": [
        {"type": "AudioSource", "spatialBlend": 1, "minDistance": 3, "maxDistance": 30}]} for i in range(count)]


def _area_tone(name, clip, pos, volume, inner, outer):
    return {"name": name, "position": list(pos), "components": [
        {"type": "AudioSource", "clip": clip, "loop": True, "spatialBlend": 0.5, "minDistance": inner,
         "maxDistance": outer},
        {"type": "AreaTone", "volume": volume, "inner": inner, "outer": outer}]}


def soundscape():
    hum = {"name": "RoomTone", "components": [
        {"type": "AudioSource", "clip": "amb_lab_hum", "volume": 0.35, "loop": True, "playOnAwake": True}]}
    # Drips come most often, creaks less, the alarm and the gas rarely: the list draws evenly.
    scatter = {"name": "Scatter", "components": [
        {"type": "Ambience",
         "sounds": ["amb_drip", "amb_drip", "amb_drip", "sfx_metal_creak", "sfx_metal_creak", "sfx_alarm_buzz",
                    "sfx_gas_hiss"],
         "emitters": [f"@ScatterEmitter{i}" for i in range(3)],
         "minGap": 2.5, "maxGap": 6, "nearDistance": 5, "farDistance": 14, "minScale": 0.4, "maxScale": 0.9}],
        "children": [dict(e, id=e["name"]) for e in _emitters("ScatterEmitter", 3)]}
    # The closing speech: the heart of the player, close, while the voice talks.
    heart = {"name": "ExitHeart", "position": [0, 1, -176.1], "components": [
        {"type": "Ambience", "sounds": ["sfx_heartbeat"], "emitters": ["@ExitHeartEmitter"],
         "minGap": 1.9, "maxGap": 2.1, "nearDistance": 0.3, "farDistance": 0.6, "minScale": 0.7, "maxScale": 0.8,
         "area": [5, 4, 13]}],
        "children": [dict(e, id="ExitHeartEmitter") for e in _emitters("ExitHeartEmitter", 1)]}
    tones = [_area_tone("ColdRoomTone", "amb_cold_room", (-12.7, 1.5, -49), 0.8, 3, 6.5),
             _area_tone("GeneratorTone", "amb_generator", (1, 1.2, -85.1), 0.7, 6, 13),
             _area_tone("ExitDraught", "amb_title_wind", (0, 1.5, -180), 0.6, 5, 12)]
    return {"name": "Sounds", "children": [hum, scatter, heart] + tones}
